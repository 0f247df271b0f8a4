#pragma once
// A shared room from the page, in the browser build: the room's requests go
// out through the browser's fetch(), to the site's own server.
#include <cstddef>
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

}  // namespace vm
