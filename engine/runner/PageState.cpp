#include "engine/runner/PageState.h"

namespace bq {

void ExposeStateToPage(World&) {}

}  // namespace bq
