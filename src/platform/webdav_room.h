#pragma once
// A shared room on a WebDAV server (a folder URL holding one "vastot.dat"),
// as a file system for the store, over any way of making HTTP requests.
// Reading keeps a local copy of the answer file and revalidates it by its
// entity tag, so an unchanged room costs one answer without a body; a save
// takes the file's WebDAV lock, reads it, and writes the new file with the
// lock's token and the tag it read.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/http_exchange.h"
#include "platform/room_file_system.h"

namespace vm {

// The most a room's answer file may be: the server's own limit on a file
// put into a room, unless the host set another.
inline constexpr uint64_t kRoomBodyLimit = uint64_t{64} << 20;

// How long and how much the room's requests may take.
struct WebDavBounds {
  // A file the server sends that is larger is refused, at its header or as
  // it arrives: a room never holds more, and the copy is never made.
  uint64_t bodyLimit = kRoomBodyLimit;
  // A read of the room, all its requests together (a view's start with the
  // sending of what waits, the start's sending, a read of the file), and
  // each request outside the room's lock (taking the lock).
  std::chrono::milliseconds readDeadline{5000};
  // A change of the room, all its requests together (a save: the wait for
  // the lock, the read, the write, its confirmation and the release), and
  // each request under the lock.
  std::chrono::milliseconds saveDeadline{10000};
  // A copy of the room's file that a newer one replaced is kept as a
  // temporary file, to be written over by the next one: a file the size of
  // the room stays on the disk beside the copy, and a save costs less.
  bool keepSpareFile = true;
};

// The room at the folder URL `address` (ending in '/'), whose file
// `answerFile` every change rewrites (its WebDAV lock is the lock of every
// change), reached through `transport`. nullptr and `error` when the
// address is not one; nothing is sent before the first file operation.
std::unique_ptr<RoomFileSystem> makeWebDavRoom(const std::string& address,
                                               const std::string& answerFile,
                                               std::unique_ptr<HttpTransport> transport,
                                               std::string& error, const WebDavBounds& bounds = {});

}  // namespace vm
