#pragma once
// A shared room from the page, in the browser build: the room's requests go
// out through the browser's fetch(), to the site's own server.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/room_file_system.h"

namespace vm {

// The room at the folder URL `address`, whose answer file is `answerFile`;
// nullptr and `error` when the address is not one.
std::unique_ptr<RoomFileSystem> makeWebRoom(const std::string& address,
                                            const std::string& answerFile, std::string& error);

// Tells the page how many surveys wait in the outbox for the room, and why
// the last one could not be sent.
void tellPageRoomWaiting(size_t waiting, bool full, const std::string& why);
// The room has lost answers this page saw: `seen` players then, `now` now;
// `line` says it in the program's words.
void tellPageRoomLost(uint64_t seen, uint64_t now, const std::string& line);

}  // namespace vm
