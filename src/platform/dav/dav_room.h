#pragma once
// A shared room on a WebDAV server (a folder URL holding one "vastot.dat"),
// as a file system for the store. Reading keeps a local copy of the answer
// file and revalidates it by its entity tag, so an unchanged room costs one
// answer without a body; a save takes the file's WebDAV lock, reads it,
// and writes the new file with the lock's token and the tag it read.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/room_file_system.h"
#include "platform/webdav_room.h"

namespace vm {

struct RoomCredentials {
  std::string user;
  std::string password;
};

// Asked once when the server wants a password that ~/.netrc does not give:
// the credentials for the room shown as `shownAddress`, or nullopt.
using AskRoomCredentials =
    std::function<std::optional<RoomCredentials>(const std::string& shownAddress)>;

struct DavRoomOptions {
  std::string address;  // the room's folder URL, ending in '/'
  // The file that every change of the room rewrites; its WebDAV lock is the
  // lock of every change.
  std::string answerFile;
  AskRoomCredentials ask;
  // The certificates that the server is trusted by: this file (PEM), or
  // else the file that CURL_CA_BUNDLE or SSL_CERT_FILE names, or the
  // folder of SSL_CERT_DIR, as curl takes them; else the system's.
  std::string caFile;
  // A user name and password go over plain http to another machine too.
  bool plainHttpPassword = false;
  // A ~/.netrc entry (which names a machine, not a port) is taken for the
  // room's scheme on its own port, and for this port of the room too (0:
  // none).
  unsigned netrcPort = 0;
  // How long a request may go without a byte moving before it is given up.
  long stallSeconds = 20;
  // The most a request may take, and the largest file taken from the room.
  WebDavBounds bounds;
};

// The room at `options.address`; nullptr and `error` when the address is not
// one (nothing is sent before the first file operation).
std::unique_ptr<RoomFileSystem> makeDavRoom(const DavRoomOptions& options, std::string& error);

// The credentials asked on the terminal (the program's own, /dev/tty), with
// the password not echoed; nullopt when there is no terminal.
std::optional<RoomCredentials> askRoomCredentialsOnTerminal(const std::string& shownAddress);

}  // namespace vm
