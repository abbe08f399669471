#include "engine/World.h"

int main() {
  bq::World world;
  world.Frame(1.0f / 60.0f);
  return 0;
}
