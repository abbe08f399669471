#pragma once
#include <functional>
#include <string>

#include "engine/Ref.h"
#include "engine/platform/LocalizedFormat.h"

namespace bq {

class World;
class Text;
class LocalizedString;

// Build index 1, "OnlineLobby": the lobby controller, its screen and the room session.
void BuildLobbyScene(World& world);

// A localized binding on `label` for one of several texts the label may show; it starts
// disabled, and the screens controller enables the one it shows. Shared with the match scene.
Ref<LocalizedString> AddTextBinding(Text& label, const std::string& key,
                                    std::function<LocalizedArguments()> arguments = {});

}  // namespace bq
