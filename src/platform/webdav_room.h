#pragma once
// A shared room on a WebDAV server (a folder URL holding one "vastot.dat"),
// as a file system for the store, over any way of making HTTP requests.
// Reading keeps a local copy of the answer file and revalidates it by its
// entity tag, so an unchanged room costs one answer without a body; a save
// takes the file's WebDAV lock, reads it, and writes the new file with the
// lock's token and the tag it read.
#include <memory>
#include <string>

#include "platform/http_exchange.h"
#include "platform/room_file_system.h"

namespace vm {

// The room at the folder URL `address` (ending in '/'), whose file
// `answerFile` every change rewrites (its WebDAV lock is the lock of every
// change), reached through `transport`. nullptr and `error` when the
// address is not one; nothing is sent before the first file operation.
std::unique_ptr<RoomFileSystem> makeWebDavRoom(const std::string& address,
                                               const std::string& answerFile,
                                               std::unique_ptr<HttpTransport> transport,
                                               std::string& error);

}  // namespace vm
