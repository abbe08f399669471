#!/usr/bin/env python3
"""The game's texts of the "UI" table in the five languages, merged into scenes/data/locales/.

An entry is a text, or for a text that shows a count a dict {"count": NAME, "one": ..., "other": ...}
whose forms the game picks by the plural rules of the language.
Run after editing: python3 scenes/locales-src/ui_texts.py. Other tables in the files are kept."""
import json
import pathlib

LOCALES = ["en", "de", "es", "fr", "it"]

# key: (en, de, es, fr, it)
TEXTS = {
    "HOME_ONE_PLAYER": ("One player", "Ein Spieler", "Un jugador", "Un joueur", "Un giocatore"),
    "HOME_TWO_PLAYERS": ("Two players", "Zwei Spieler", "Dos jugadores", "Deux joueurs", "Due giocatori"),
    "HOME_ONLINE": ("Play online", "Online spielen", "Jugar en línea", "Jouer en ligne", "Gioca online"),
    "TAP_IF_READY": ("{currentPlayer}, your turn!\nTap when you are ready",
                     "{currentPlayer}, du bist dran!\nBereit? Dann tippe!",
                     "¡{currentPlayer}, te toca!\nPulsa cuando estés listo",
                     "{currentPlayer}, à toi\u202f!\nTouche quand tu es prêt",
                     "{currentPlayer}, tocca a te!\nPremi se sei pronto"),
    "GAME_OVER": ("Game over", "Spiel vorbei", "Fin del juego", "Partie terminée", "Partita finita"),
    "ONE_PLAYER_RESULT": ("{winningPlayer} wins!\nPlayer 1: {player1Score}   Computer: {player2Score}",
                          "{winningPlayer} gewinnt!\nSpieler 1: {player1Score}   Computer: {player2Score}",
                          "¡Gana {winningPlayer}!\nJugador 1: {player1Score}   Ordenador: {player2Score}",
                          "{winningPlayer} gagne\u202f!\nJoueur 1\u00a0: {player1Score}   Ordinateur\u00a0: {player2Score}",
                          "Vince {winningPlayer}!\nGioc. 1: {player1Score}   Computer: {player2Score}"),
    "TWO_PLAYER_RESULT": ("{winningPlayer} wins!\nPlayer 1: {player1Score}   Player 2: {player2Score}",
                          "{winningPlayer} gewinnt!\nSpieler 1: {player1Score}   Spieler 2: {player2Score}",
                          "¡Gana {winningPlayer}!\nJugador 1: {player1Score}   Jugador 2: {player2Score}",
                          "{winningPlayer} gagne\u202f!\nJoueur 1\u00a0: {player1Score}   Joueur 2\u00a0: {player2Score}",
                          "Vince {winningPlayer}!\nGioc. 1: {player1Score}   Gioc. 2: {player2Score}"),
    "RETRY_WITH_SUPPORT": ("Watch an ad & retry", "Neustart mit Werbung", "Ver anuncio y jugar",
                           "Rejouer avec une pub", "Riprova con uno spot"),
    "RETRY": ("Try again", "Neuer Versuch", "Reintentar", "Réessayer", "Riprova"),
    "REVIVE": ("Keep the pile", "Stapel behalten", "Seguir con la pila", "Garder la pile", "Tieni la pila"),
    "PLAY_AGAIN": ("Play again", "Nochmal spielen", "Jugar otra vez", "Rejouer", "Gioca ancora"),
    "SETTINGS": ("Settings", "Einstellungen", "Ajustes", "Réglages", "Impostazioni"),
    "LANGUAGE": ("Language", "Sprache", "Idioma", "Langue", "Lingua"),
    "MUSIC": ("Music", "Musik", "Música", "Musique", "Musica"),
    "SOUND_EFFECTS": ("Sounds", "Geräusche", "Sonidos", "Sons", "Suoni"),
    "CREDITS": ("Credits", "Mitwirkende", "Créditos", "Crédits", "Riconoscimenti"),
    "CREDITS_STUDIO": ("Quorvant studio", "Studio Quorvant", "Estudio Quorvant", "Studio Quorvant", "Studio Quorvant"),
    "CREDITS_TERMS": ("Terms of use", "Nutzungsbedingungen", "Condiciones de uso", "Conditions d'utilisation",
                      "Termini d'uso"),
    "CREDITS_PICTURES": ("Pictures: Pixabay", "Bilder: Pixabay", "Imágenes: Pixabay", "Images\u00a0: Pixabay",
                         "Immagini: Pixabay"),
    "CREDITS_VECTORS": ("Vector art: Vecteezy", "Vektorgrafik: Vecteezy", "Vectores: Vecteezy",
                        "Dessins vectoriels\u00a0: Vecteezy", "Grafica vettoriale: Vecteezy"),
    "CREDITS_SOUNDS": ("Sounds: ZapSplat", "Geräusche: ZapSplat", "Sonidos: ZapSplat", "Sons\u00a0: ZapSplat",
                       "Suoni: ZapSplat"),
    "CREDITS_MUSIC": ("Music: Velkaro", "Musik: Velkaro", "Música: Velkaro", "Musique\u00a0: Velkaro", "Musica: Velkaro"),
    "CREDITS_ENGINE": ("Made with SDL", "Erstellt mit SDL", "Hecho con SDL", "Fait avec SDL", "Fatto con SDL"),
    "HOW_TO_PLAY": ("How to play", "So wird gespielt", "Cómo se juega", "Comment jouer", "Come si gioca"),
    "HOW_TO_PLAY_TOUCH": (
        "Take turns dropping rubbish into the bin.\n\n• Drag the piece with one finger.\n• Twist it with a second finger.\n"
        "• Lift your finger to let it fall.\n\nIf anything falls out of the bin on your turn, you lose the game and the "
        "other player scores.",
        "Werft abwechselnd Müll in die Tonne.\n\n• Zieh das Teil mit einem Finger.\n• Dreh es mit einem zweiten Finger.\n"
        "• Heb den Finger, um es fallen zu lassen.\n\nFällt in deinem Zug etwas aus der Tonne, verlierst du das Spiel und "
        "der andere bekommt einen Punkt.",
        "Echad basura al cubo por turnos.\n\n• Arrastra la pieza con un dedo.\n• Gírala con un segundo dedo.\n"
        "• Levanta el dedo para soltarla.\n\nSi algo se cae del cubo en tu turno, pierdes la partida y el otro jugador "
        "gana un punto.",
        "Jetez les déchets dans la poubelle chacun votre tour.\n\n• Fais glisser la pièce avec un doigt.\n"
        "• Tourne-la avec un deuxième doigt.\n• Lève le doigt pour la lâcher.\n\nSi quelque chose tombe de la poubelle "
        "pendant ton tour, tu perds la partie et l'autre marque un point.",
        "A turno, gettate i rifiuti nel bidone.\n\n• Trascina il pezzo con un dito.\n• Ruotalo con un secondo dito.\n"
        "• Solleva il dito per lasciarlo cadere.\n\nSe durante il tuo turno qualcosa cade dal bidone, perdi la partita e "
        "l'altro guadagna un punto."),
    "HOW_TO_PLAY_MOUSE": (
        "Take turns dropping rubbish into the bin.\n\n• Drag the piece with the left mouse button.\n"
        "• Keep it held and drag with the right button, or turn the wheel, to twist it.\n• Release the left button to let "
        "it fall.\n• F11 switches to full screen.\n\nIf anything falls out of the bin on your turn, you lose the game.",
        "Werft abwechselnd Müll in die Tonne.\n\n• Zieh das Teil mit der linken Maustaste.\n"
        "• Halte sie gedrückt und zieh mit der rechten Taste oder nutze das Mausrad, um es zu drehen.\n"
        "• Lass die linke Taste los, damit es fällt.\n• F11 schaltet auf Vollbild.\n\nFällt in deinem Zug etwas aus der "
        "Tonne, verlierst du das Spiel.",
        "Echad basura al cubo por turnos.\n\n• Arrastra la pieza con el botón izquierdo del ratón.\n"
        "• Mantenlo pulsado y arrastra con el botón derecho, o gira la rueda, para girarla.\n"
        "• Suelta el botón izquierdo para dejarla caer.\n• F11 cambia a pantalla completa.\n\nSi algo se cae del cubo en "
        "tu turno, pierdes la partida.",
        "Jetez les déchets dans la poubelle chacun votre tour.\n\n• Fais glisser la pièce avec le bouton gauche.\n"
        "• Garde-le enfoncé et glisse avec le bouton droit, ou tourne la molette, pour la faire pivoter.\n"
        "• Relâche le bouton gauche pour la lâcher.\n• F11 passe en plein écran.\n\nSi quelque chose tombe de la poubelle "
        "pendant ton tour, tu perds la partie.",
        "A turno, gettate i rifiuti nel bidone.\n\n• Trascina il pezzo con il tasto sinistro del mouse.\n"
        "• Tienilo premuto e trascina con il tasto destro, o gira la rotella, per ruotarlo.\n"
        "• Rilascia il tasto sinistro per farlo cadere.\n• F11 passa a schermo intero.\n\nSe durante il tuo turno qualcosa "
        "cade dal bidone, perdi la partita."),
    "HOW_TO_PLAY_MOUSE_BUTTON": ("Playing with a mouse?", "Mit der Maus spielen?", "¿Juegas con ratón?",
                                 "Tu joues à la souris\u202f?", "Giochi con il mouse?"),
    "REWARD_NICE": ("Nice!", "Schön!", "¡Bien!", "Joli\u202f!", "Bravo!"),
    "REWARD_GREAT": ("Great drop!", "Klasse Wurf!", "¡Gran tiro!", "Beau lancer\u202f!", "Gran lancio!"),
    "REWARD_STEADY": ("Steady!", "Standfest!", "¡Firme!", "Stable\u202f!", "Stabile!"),
    "REWARD_WOW": ("Wow!", "Wahnsinn!", "¡Guau!", "Waouh\u202f!", "Caspita!"),
    "REWARD_CLEAN": ("Clean!", "Sauber!", "¡Limpio!", "Propre\u202f!", "Pulito!"),
    # Online play: the lobby.
    "LOBBY_TITLE": ("Play online", "Online spielen", "Jugar en línea", "Jouer en ligne", "Gioca online"),
    "readyCreateJoinRoom": ("Ready! Create a room or join one", "Bereit! Erstelle einen Raum oder tritt einem bei",
                            "¡Listo! Crea una sala o únete a una", "Prêt\u202f! Crée une salle ou rejoins-en une",
                            "Pronto! Crea una stanza o entra in una"),
    "watingForOpponent": ("Room {connectionStatusParamenter1}: waiting for an opponent",
                          "Raum {connectionStatusParamenter1}: warte auf einen Gegner",
                          "Sala {connectionStatusParamenter1}: esperando a un rival",
                          "Salle {connectionStatusParamenter1}\u00a0: en attente d'un adversaire",
                          "Stanza {connectionStatusParamenter1}: in attesa di un avversario"),
    "LOBBY_NICKNAME": ("Nickname", "Spitzname", "Apodo", "Pseudo", "Soprannome"),
    "LOBBY_ROOM_NAME": ("Room name", "Raumname", "Nombre de la sala", "Nom de la salle", "Nome della stanza"),
    "LOBBY_ROOM_NAME_HINT": ("Empty: a new room", "Leer: ein neuer Raum", "Vacío: una sala nueva",
                             "Vide\u00a0: une nouvelle salle", "Vuoto: una nuova stanza"),
    "LOBBY_CREATE_ROOM": ("Create room", "Raum erstellen", "Crear sala", "Créer une salle", "Crea stanza"),
    "LOBBY_JOIN_ROOM": ("Join room", "Raum beitreten", "Unirse a la sala", "Rejoindre la salle", "Entra nella stanza"),
    "LOBBY_JOIN_RANDOM": ("Random opponent", "Zufälliger Gegner", "Rival al azar", "Adversaire au hasard",
                          "Avversario a caso"),
    "LOBBY_LEAVE_ROOM": ("Leave room", "Raum verlassen", "Salir de la sala", "Quitter la salle", "Esci dalla stanza"),
    "LOBBY_ABORT_SEARCH": ("Stop searching", "Suche abbrechen", "Dejar de buscar", "Arrêter la recherche",
                           "Interrompi la ricerca"),
    "LOBBY_NO_MATCH_FOUND": ("No open room found. Try again or create one.",
                             "Kein offener Raum gefunden. Versuch es nochmal oder erstelle einen.",
                             "No hay ninguna sala abierta. Inténtalo de nuevo o crea una.",
                             "Aucune salle ouverte. Réessaie ou crées-en une.",
                             "Nessuna stanza aperta. Riprova o creane una."),
    "LOBBY_BEGIN": ("My room: I begin", "Ich fange an", "Empiezo yo", "Je commence", "Inizio io"),
    "LOBBY_REGION": ("Region", "Standort", "Región", "Région", "Regione"),
    # Online play: the match.
    "ONLINE_TAP_IF_READY_YOU": ("{playerNickname}, your turn!\nTap when you are ready",
                                "{playerNickname}, du bist dran!\nBereit? Dann tippe!",
                                "¡{playerNickname}, te toca!\nPulsa cuando estés listo",
                                "{playerNickname}, à toi\u202f!\nTouche quand tu es prêt",
                                "{playerNickname}, tocca a te!\nPremi se sei pronto"),
    "ONLINE_TAP_IF_READY_OTHER": ("{playerNickname} moves next.\nWaiting for them…",
                                  "{playerNickname} ist als Nächstes dran.\nWarte auf den Zug…",
                                  "Le toca a {playerNickname}.\nEsperando su jugada…",
                                  "C'est au tour de {playerNickname}.\nEn attente de son coup…",
                                  "Tocca a {playerNickname}.\nIn attesa della sua mossa…"),
    "YOU_WON": ("You won!", "Du hast gewonnen!", "¡Has ganado!", "Tu as gagné\u202f!", "Hai vinto!"),
    "YOU_LOST": ("You lost!", "Du hast verloren!", "¡Has perdido!", "Tu as perdu\u202f!", "Hai perso!"),
    "DEFEAT_AGAIN": ("Beat them again", "Nochmal besiegen", "Vuelve a ganarle", "Le battre encore", "Battilo ancora"),
    "REVENGE": ("Revenge!", "Revanche!", "¡Revancha!", "Revanche\u202f!", "Rivincita!"),
    "ONLINE_BACK_TO_LOBBY": ("Back to the lobby", "Zurück zur Lobby", "Volver al lobby", "Retour au salon",
                             "Torna alla lobby"),
    # Every text in the player's language: names shown for the players, the lobby's status lines and
    # regions, the computer's thinking texts, the rating dialog, the ads, the share text.
    # Name plates of local play (English keeps the game's own spellings; short enough for the plate).
    "PLAYER_NAME_PLAYER1": ("Player1", "Spieler 1", "Jugador 1", "Joueur 1", "Gioc. 1"),
    "PLAYER_NAME_PLAYER1_SCORED": ("Player1:", "Spieler 1", "Jugador 1", "Joueur 1", "Gioc. 1"),
    "PLAYER_NAME_PLAYER2": ("Player2", "Spieler 2", "Jugador 2", "Joueur 2", "Gioc. 2"),
    "PLAYER_NAME_COMPUTER": ("Computer", "Computer", "Ordenador", "Ordinateur", "Computer"),
    # The winner in the game-over texts, as the sentence needs it ("Vince il computer!").
    "WINNER_NAME_PLAYER1": ("Player 1", "Spieler 1", "el jugador 1", "Le joueur 1", "il giocatore 1"),
    "WINNER_NAME_PLAYER2": ("Player 2", "Spieler 2", "el jugador 2", "Le joueur 2", "il giocatore 2"),
    "WINNER_NAME_COMPUTER": ("Computer", "Der Computer", "el ordenador", "L'ordinateur", "il computer"),
    # The player called to the hand-over screen.
    "TURN_NAME_PLAYER1": ("player1", "Spieler 1", "Jugador 1", "Joueur 1", "Giocatore 1"),
    "TURN_NAME_PLAYER2": ("Player 2", "Spieler 2", "Jugador 2", "Joueur 2", "Giocatore 2"),
    "TURN_NAME_COMPUTER": ("Computer", "Computer", "Ordenador", "Ordinateur", "Computer"),
    "AI_THINKING": ("i am thinking hard:\nbrain: {brain}", "Ich denke scharf nach …\nHirnschmalz: {brain}",
                    "Estoy pensando mucho…\ncerebro: {brain}", "Je réfléchis très fort…\ncerveau\u00a0: {brain}",
                    "Ci sto pensando su…\ncervello: {brain}"),
    "AI_HARD_DECISION": ("a really hard decision\nplease wait just a minute\n{brain}",
                         "Eine wirklich schwere Entscheidung.\nEinen Moment Geduld, bitte.\n{brain}",
                         "Es una decisión muy difícil.\nEspera un momento, por favor.\n{brain}",
                         "Une décision vraiment difficile.\nUn instant, s'il te plaît.\n{brain}",
                         "Una decisione davvero difficile.\nAspetta solo un attimo.\n{brain}"),
    # The lobby: the generated nickname, the status line (its progress marks come from the code), the
    # server line, a failed join and its usual reasons, the regions by their codes.
    "LOBBY_DEFAULT_NICKNAME": ("Player_{number}", "Spieler_{number}", "Jugador_{number}", "Joueur_{number}",
                               "Giocatore_{number}"),
    "LOBBY_STATUS_CONNECTING": ("connect{progress}", "Verbinde{progress}", "Conectando{progress}",
                                "Connexion{progress}", "Connessione{progress}"),
    "LOBBY_STATUS_SEARCHING": ("search player{progress}", "Suche Mitspieler{progress}", "Buscando rival{progress}",
                               "Recherche d'un adversaire{progress}", "Cerco un avversario{progress}"),
    "LOBBY_STATUS_JOINING": ("Joining to room{progress}", "Betrete den Raum{progress}", "Entrando en la sala{progress}",
                             "Entrée dans la salle{progress}", "Entro nella stanza{progress}"),
    "LOBBY_STATUS_DISCONNECTED": ("Disconnected, maybe no internet?", "Verbindung getrennt. Kein Internet?",
                                  "Desconectado. ¿No hay internet?", "Déconnecté. Pas d'internet\u202f?",
                                  "Disconnesso. Manca internet?"),
    "LOBBY_SERVER": ("Server: {region}", "Server: {region}", "Servidor: {region}", "Serveur\u00a0: {region}",
                     "Server: {region}"),
    "LOBBY_JOIN_FAILED": ("Joining room failed because {reason}", "Beitritt fehlgeschlagen: {reason}",
                          "No se pudo entrar en la sala: {reason}", "Impossible de rejoindre la salle\u00a0: {reason}",
                          "Impossibile entrare nella stanza: {reason}"),
    "LOBBY_REASON_ROOM_MISSING": ("Room does not exist", "Diesen Raum gibt es nicht", "la sala no existe",
                                  "cette salle n'existe pas", "la stanza non esiste"),
    "LOBBY_REASON_ROOM_CLOSED": ("Room is closed", "Der Raum ist geschlossen", "la sala está cerrada",
                                 "la salle est fermée", "la stanza è chiusa"),
    "LOBBY_REASON_ROOM_FULL": ("Room is full", "Der Raum ist voll", "la sala está llena", "la salle est pleine",
                               "la stanza è piena"),
    "LOBBY_REASON_SERVER_FULL": ("The server cannot host more rooms", "Der Server hat keinen Platz für mehr Räume",
                                 "el servidor no admite más salas", "le serveur n'accepte plus de salles",
                                 "il server non accetta altre stanze"),
    "REGION_eu": ("eu", "Europa", "Europa", "Europe", "Europa"),
    "REGION_us": ("us", "USA (Osten)", "EE. UU. (este)", "États-Unis (est)", "USA (est)"),
    "REGION_usw": ("usw", "USA (Westen)", "EE. UU. (oeste)", "États-Unis (ouest)", "USA (ovest)"),
    "REGION_cae": ("cae", "Kanada", "Canadá", "Canada (est)", "Canada"),
    "REGION_sa": ("sa", "Südamerika", "Sudamérica", "Amérique du Sud", "Sud America"),
    "REGION_asia": ("asia", "Asien", "Asia", "Asie", "Asia"),
    "REGION_jp": ("jp", "Japan", "Japón", "Japon", "Giappone"),
    "REGION_kr": ("kr", "Südkorea", "Corea del Sur", "Corée du Sud", "Corea del Sud"),
    "REGION_in": ("in", "Indien", "India", "Inde", "India"),
    "REGION_au": ("au", "Australien", "Australia", "Australie", "Australia"),
    "REGION_za": ("za", "Südafrika", "Sudáfrica", "Afrique du Sud", "Sudafrica"),
    "REGION_ru": ("ru", "Russland", "Rusia", "Russie", "Russia"),
    "REGION_tr": ("tr", "Türkei", "Turquía", "Turquie", "Turchia"),
    # The online game-over screen: who is in the room, and the scores.
    "ONLINE_PLAYERS_IN_ROOM": ("in Room:\n{player1}\n{player2}", "Im Raum:\n{player1}\n{player2}",
                               "En la sala:\n{player1}\n{player2}", "Dans la salle\u00a0:\n{player1}\n{player2}",
                               "Nella stanza:\n{player1}\n{player2}"),
    "ONLINE_RESULT_SCORES": ("{player1}: {player1Score}\nvs\n{player2}: {player2Score}",
                             "{player1}: {player1Score}\ngegen\n{player2}: {player2Score}",
                             "{player1}: {player1Score}\ncontra\n{player2}: {player2Score}",
                             "{player1}\u00a0: {player1Score}\ncontre\n{player2}\u00a0: {player2Score}",
                             "{player1}: {player1Score}\ncontro\n{player2}: {player2Score}"),
    # The rating dialog.
    "REVIEW_TITLE": ("Enjoying Binquake?\nTap a star to rate it.",
                     "Gefällt dir Binquake?\nTippe auf einen Stern, um es zu bewerten.",
                     "¿Te gusta Binquake?\nToca una estrella para valorarlo.",
                     "Binquake te plaît\u202f?\nTouche une étoile pour le noter.",
                     "Ti piace Binquake?\nTocca una stella per votarlo."),
    "REVIEW_NOT_NOW": ("Not now", "Später", "Ahora no", "Plus tard", "Non ora"),
    # The ads: banner, rewarded video and its countdown.
    "AD_BADGE": ("Ad", "Anzeige", "Anuncio", "Pub", "Annuncio"),
    "AD_BANNER_TEST": ("Test Ad  \u00b7  This is a 320x50 test banner", "Testanzeige  \u00b7  Ein 320x50-Testbanner",
                       "Anuncio de prueba  \u00b7  Banner de prueba de 320x50",
                       "Annonce test  \u00b7  Bannière de test 320x50", "Annuncio di prova  \u00b7  Banner di prova 320x50"),
    "AD_BANNER_HOUSE": ("Binquake  \u00b7  Stack it higher with a friend!", "Binquake  \u00b7  Zu zweit stapelt ihr höher!",
                        "Binquake  \u00b7  ¡Apila más alto con un amigo!",
                        "Binquake  \u00b7  Empile plus haut avec un ami\u202f!",
                        "Binquake  \u00b7  Impila più in alto con un amico!"),
    "AD_REWARDED_TEST": ("Test Ad\nRewarded video", "Testanzeige\nVideo mit Belohnung", "Anuncio de prueba\nVídeo con recompensa",
                         "Annonce test\nVidéo avec récompense", "Annuncio di prova\nVideo con premio"),
    "AD_REWARDED_HOUSE": ("Binquake\nWatch to the end for a joke!", "Binquake\nBis zum Ende schauen, dann gibt's einen Witz!",
                          "Binquake\n¡Míralo hasta el final y te contamos un chiste!",
                          "Binquake\nRegarde jusqu'au bout pour une blague\u202f!",
                          "Binquake\nGuarda fino alla fine per una barzelletta!"),
    "AD_REWARD_COUNTDOWN": (
        {"count": "seconds", "one": "Reward in {seconds} s", "other": "Reward in {seconds} s"},
        {"count": "seconds", "one": "Belohnung in {seconds} Sekunde", "other": "Belohnung in {seconds} Sekunden"},
        {"count": "seconds", "one": "Recompensa en {seconds} segundo", "other": "Recompensa en {seconds} segundos"},
        {"count": "seconds", "one": "Récompense dans {seconds} seconde", "other": "Récompense dans {seconds} secondes"},
        {"count": "seconds", "one": "Premio tra {seconds} secondo", "other": "Premio tra {seconds} secondi"}),
    "AD_REWARD_EARNED": ("Reward earned \u2013 close the ad", "Belohnung erhalten \u2013 schließ die Werbung",
                         "Recompensa conseguida: cierra el anuncio", "Récompense obtenue \u2013 ferme la pub",
                         "Premio ottenuto \u2013 chiudi l'annuncio"),
    # Sharing a picture of the game.
    "SHARE_TITLE": ("i played Binquake", "Ich habe Binquake gespielt", "He jugado a Binquake", "J'ai joué à Binquake",
                    "Ho giocato a Binquake"),
    "SHARE_TEXT": ("did you play Binquake today?: \ntry it out and get it in play or app store",
                   "Schon Binquake gespielt heute?\nProbier es aus: im Play Store und im App Store.",
                   "¿Has jugado hoy a Binquake?\nPruébalo: está en Play Store y en App Store.",
                   "Tu as joué à Binquake aujourd'hui\u202f?\nEssaie-le, il est sur Play Store et App Store.",
                   "Hai giocato a Binquake oggi?\nProvalo: lo trovi su Play Store e App Store."),
}


def main() -> None:
    folder = pathlib.Path(__file__).resolve().parent.parent / "data" / "locales"
    for index, code in enumerate(LOCALES):
        path = folder / f"{code}.json"
        document = json.loads(path.read_text(encoding="utf-8"))
        document.setdefault("tables", {})["UI"] = {key: texts[index] for key, texts in TEXTS.items()}
        path.write_text(json.dumps(document, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
