#pragma once
// Playing in a shared room: the program's saves go into the room through
// its outbox, and what waits there is sent as a view of the answers begins.
#include "game/program.h"
#include "store/outbox.h"

namespace vm {

void playInRoom(Program& program, Outbox& outbox);

}  // namespace vm
