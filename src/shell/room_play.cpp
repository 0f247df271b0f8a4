/*
 * Installs two callbacks that hold the outbox by reference, so it must outlive their use.
 */
#include "shell/room_play.h"

namespace vm {

void playInRoom(Program& program, Outbox& outbox) {
  program.saveRecord = [&outbox](const Table<Text, kQuestionCount>& answers, std::string& why) {
    return outbox.save(answers.items, &why);
  };
  program.beforeBrowsing = [&outbox] { outbox.send(); };
}

}  // namespace vm
