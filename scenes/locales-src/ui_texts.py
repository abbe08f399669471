#!/usr/bin/env python3
"""The game's texts of the "UI" table in the five languages, merged into scenes/data/locales/.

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
                     "{currentPlayer}, du bist dran!\nTippe, wenn du bereit bist",
                     "¡{currentPlayer}, te toca!\nToca cuando estés listo",
                     "{currentPlayer}, à toi !\nTouche l'écran quand tu es prêt",
                     "{currentPlayer}, tocca a te!\nTocca quando sei pronto"),
    "GAME_OVER": ("Game over", "Spiel vorbei", "Fin del juego", "Partie terminée", "Partita finita"),
    "ONE_PLAYER_RESULT": ("{winningPlayer} wins!\nPlayer 1: {player1Score}   Computer: {player2Score}",
                          "{winningPlayer} gewinnt!\nSpieler 1: {player1Score}   Computer: {player2Score}",
                          "¡Gana {winningPlayer}!\nJugador 1: {player1Score}   Ordenador: {player2Score}",
                          "{winningPlayer} gagne !\nJoueur 1 : {player1Score}   Ordinateur : {player2Score}",
                          "Vince {winningPlayer}!\nGiocatore 1: {player1Score}   Computer: {player2Score}"),
    "TWO_PLAYER_RESULT": ("{winningPlayer} wins!\nPlayer 1: {player1Score}   Player 2: {player2Score}",
                          "{winningPlayer} gewinnt!\nSpieler 1: {player1Score}   Spieler 2: {player2Score}",
                          "¡Gana {winningPlayer}!\nJugador 1: {player1Score}   Jugador 2: {player2Score}",
                          "{winningPlayer} gagne !\nJoueur 1 : {player1Score}   Joueur 2 : {player2Score}",
                          "Vince {winningPlayer}!\nGiocatore 1: {player1Score}   Giocatore 2: {player2Score}"),
    "RETRY_WITH_SUPPORT": ("Watch an ad & retry", "Werbung ansehen & neu", "Ver anuncio y reintentar",
                           "Voir une pub et rejouer", "Guarda uno spot e riprova"),
    "RETRY": ("Try again", "Nochmal", "Reintentar", "Rejouer", "Riprova"),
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
    "CREDITS_PICTURES": ("Pictures: Pixabay", "Bilder: Pixabay", "Imágenes: Pixabay", "Images : Pixabay",
                         "Immagini: Pixabay"),
    "CREDITS_VECTORS": ("Vector art: Vecteezy", "Vektorgrafik: Vecteezy", "Vectores: Vecteezy",
                        "Dessins vectoriels : Vecteezy", "Grafica vettoriale: Vecteezy"),
    "CREDITS_SOUNDS": ("Sounds: ZapSplat", "Geräusche: ZapSplat", "Sonidos: ZapSplat", "Sons : ZapSplat",
                       "Suoni: ZapSplat"),
    "CREDITS_MUSIC": ("Music: Velkaro", "Musik: Velkaro", "Música: Velkaro", "Musique : Velkaro", "Musica: Velkaro"),
    "CREDITS_ENGINE": ("Made with SDL", "Gemacht mit SDL", "Hecho con SDL", "Fait avec SDL", "Fatto con SDL"),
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
        "• Halte sie gedrückt und zieh mit der rechten Taste oder dreh am Mausrad, um es zu drehen.\n"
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
                                 "Tu joues à la souris ?", "Giochi con il mouse?"),
    "REWARD_NICE": ("Nice!", "Schön!", "¡Bien!", "Joli !", "Bello!"),
    "REWARD_GREAT": ("Great drop!", "Super Wurf!", "¡Gran tiro!", "Beau lancer !", "Gran lancio!"),
    "REWARD_STEADY": ("Steady!", "Ruhig!", "¡Firme!", "Stable !", "Stabile!"),
    "REWARD_WOW": ("Wow!", "Wow!", "¡Guau!", "Waouh !", "Wow!"),
    "REWARD_CLEAN": ("Clean!", "Sauber!", "¡Limpio!", "Propre !", "Pulito!"),
    # Online play: the lobby.
    "LOBBY_TITLE": ("Play online", "Online spielen", "Jugar en línea", "Jouer en ligne", "Gioca online"),
    "readyCreateJoinRoom": ("Ready! Create a room or join one", "Bereit! Erstelle einen Raum oder tritt einem bei",
                            "¡Listo! Crea una sala o únete a una", "Prêt ! Crée une salle ou rejoins-en une",
                            "Pronto! Crea una stanza o entra in una"),
    "watingForOpponent": ("Room {connectionStatusParamenter1}: waiting for an opponent",
                          "Raum {connectionStatusParamenter1}: warte auf einen Gegner",
                          "Sala {connectionStatusParamenter1}: esperando a un rival",
                          "Salle {connectionStatusParamenter1} : en attente d'un adversaire",
                          "Stanza {connectionStatusParamenter1}: in attesa di un avversario"),
    "LOBBY_NICKNAME": ("Nickname", "Spitzname", "Apodo", "Pseudo", "Soprannome"),
    "LOBBY_ROOM_NAME": ("Room name", "Raumname", "Nombre de la sala", "Nom de la salle", "Nome della stanza"),
    "LOBBY_ROOM_NAME_HINT": ("Empty: a new room", "Leer: ein neuer Raum", "Vacío: una sala nueva",
                             "Vide : une nouvelle salle", "Vuoto: una nuova stanza"),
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
    "LOBBY_BEGIN": ("My room: I begin", "Mein Raum: ich fange an", "Mi sala: empiezo yo", "Ma salle : je commence",
                    "La mia stanza: inizio io"),
    "LOBBY_REGION": ("Region", "Region", "Región", "Région", "Regione"),
    # Online play: the match.
    "ONLINE_TAP_IF_READY_YOU": ("{playerNickname}, your turn!\nTap when you are ready",
                                "{playerNickname}, du bist dran!\nTippe, wenn du bereit bist",
                                "¡{playerNickname}, te toca!\nToca cuando estés listo",
                                "{playerNickname}, à toi !\nTouche l'écran quand tu es prêt",
                                "{playerNickname}, tocca a te!\nTocca quando sei pronto"),
    "ONLINE_TAP_IF_READY_OTHER": ("{playerNickname} moves next.\nWaiting for them…",
                                  "{playerNickname} ist als Nächstes dran.\nWarte auf den Zug…",
                                  "Le toca a {playerNickname}.\nEsperando su jugada…",
                                  "C'est au tour de {playerNickname}.\nEn attente de son coup…",
                                  "Tocca a {playerNickname}.\nIn attesa della sua mossa…"),
    "YOU_WON": ("You won!", "Du hast gewonnen!", "¡Has ganado!", "Tu as gagné !", "Hai vinto!"),
    "YOU_LOST": ("You lost!", "Du hast verloren!", "¡Has perdido!", "Tu as perdu !", "Hai perso!"),
    "DEFEAT_AGAIN": ("Beat them again", "Nochmal besiegen", "Vuelve a ganarle", "Le battre encore", "Battilo ancora"),
    "REVENGE": ("Revenge!", "Revanche!", "¡Revancha!", "Revanche !", "Rivincita!"),
    "ONLINE_BACK_TO_LOBBY": ("Back to the lobby", "Zurück zur Lobby", "Volver al lobby", "Retour au salon",
                             "Torna alla lobby"),
    # Online: dropped connections, forfeits and the leave button
    "ONLINE_RECONNECTING": ("Connection lost. Reconnecting to the match…",
                            "Verbindung unterbrochen. Neuer Verbindungsversuch…",
                            "Se perdió la conexión. Reconectando con la partida…",
                            "Connexion perdue. Reconnexion à la partie…",
                            "Connessione persa. Riconnessione alla partita…"),
    "ONLINE_OPPONENT_AWAY": ("{playerNickname} lost the connection.\nWaiting for them to come back…",
                             "{playerNickname} hat die Verbindung verloren.\nWarten auf die Rückkehr…",
                             "{playerNickname} perdió la conexión.\nEsperando a que vuelva…",
                             "{playerNickname} a perdu la connexion.\nEn attente de son retour…",
                             "{playerNickname} ha perso la connessione.\nIn attesa del suo ritorno…"),
    "ONLINE_OPPONENT_LEFT": ("{playerNickname} left the match.",
                             "{playerNickname} hat das Spiel verlassen.",
                             "{playerNickname} abandonó la partida.",
                             "{playerNickname} a quitté la partie.",
                             "{playerNickname} ha lasciato la partita."),
    "ONLINE_OPPONENT_DID_NOT_RETURN": ("{playerNickname} did not come back.",
                                       "{playerNickname} ist nicht zurückgekommen.",
                                       "{playerNickname} no ha vuelto.",
                                       "{playerNickname} n'est pas de retour dans la partie.",
                                       "{playerNickname} non è più in partita."),
    "ONLINE_CONNECTION_LOST": ("The connection was lost for too long. The match is over.",
                               "Die Verbindung war zu lange unterbrochen. Das Spiel ist vorbei.",
                               "La conexión se perdió demasiado tiempo. La partida ha terminado.",
                               "La connexion a été perdue trop longtemps. La partie est terminée.",
                               "La connessione è mancata troppo a lungo. La partita è finita."),
    "ONLINE_WIN_BY_FORFEIT": ("You win by forfeit!", "Du gewinnst kampflos!", "¡Ganas por abandono!",
                              "Tu gagnes par forfait !", "Vinci a tavolino!"),
    "ONLINE_LEAVE_MATCH": ("Leave", "Verlassen", "Salir", "Quitter", "Esci"),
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
