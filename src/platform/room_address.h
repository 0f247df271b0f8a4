#pragma once
// The small decisions of a room on a WebDAV server, kept apart from the
// requests that follow them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/room_file_system.h"

namespace vm {

// Why `url` cannot be a room's address (an http or https folder URL, ending
// in '/', without a query or a fragment); empty when it can be.
std::string roomAddressProblem(std::string_view url);

// `url` without the user name and password that it may carry, fit to show.
std::string withoutCredentials(std::string_view url);

// Whether a user name and password may go to the room at `url`: over
// https, over plain http only to this machine (localhost, 127.0.0.0/8,
// [::1]) unless `plainHttp` says the player wants it anyway.
bool credentialsMayGo(std::string_view url, bool plainHttp);

// The port that `url` (http:// or https://) reaches: the one written after
// its machine, else its scheme's own (80, 443); 0 when it names none that
// could be.
unsigned roomPort(std::string_view url);

// Whether a ~/.netrc entry may give the user name and password of a request
// to `url` made for the room at `room`. An entry names a machine, not a
// port, and another port of the same machine may be another server
// (anyone's, on a shared machine): so an entry serves the room's scheme on
// that scheme's own port, and another port of the room only when the player
// named it (`netrcPort`; 0 for none). A request to anything but the room's
// scheme, machine and port (a redirect elsewhere) never gets it.
bool netrcServes(std::string_view room, std::string_view url, unsigned netrcPort);

// Writes the argument `arg` over in place as withoutCredentials shows it,
// the rest of its bytes zero: once the command line is read, the process's
// visible arguments (ps, /proc/PID/cmdline) hold no password.
void hideCredentialsInPlace(char* arg);

// A room as a player names it (--room): the page's link to a room,
// http(s)://HOST/#huone=CODE (a path or a query may stand before the #), or
// the room's folder itself.
struct RoomLink {
  // The room's WebDAV folder, with the credentials that `url` carries: for
  // the page's link huoneet/CODE/ on the page's server, as the page joins
  // it.
  std::string folder;
  // The link to pass on, without credentials: the page's link to the room
  // (for the page at the server's root when a folder huoneet/CODE/ was
  // given), or the folder where it is no room of the page's.
  std::string link;
  // Why `url` names no room; the others are empty then.
  std::string problem;
};
RoomLink roomOfLink(std::string_view url);

// How a PUT made under the room's lock, with the tag of the file read
// under it, ended: `reached` when a connection to the server was made,
// `answered` when a whole answer came back with `status`.
RoomWrite putOutcome(bool reached, bool answered, long status);

// What the room's file shows after a PUT that the server said it stored,
// still under the lock: a HEAD's answer (`answered`, `status`, the tag and
// the length it gives, the length unknown when negative) beside the file
// read before (`existed`, `tagBefore`) and the `sent` bytes. A file that is
// missing, has the old tag or another length was not stored, whatever the
// PUT's answer said; an unanswered HEAD leaves it unknown.
enum class PutCheck { kConfirmed, kNotStored, kUnknown };
PutCheck checkPut(bool answered, long status, const std::string& tagAfter, int64_t sizeAfter,
                  bool existed, const std::string& tagBefore, uint64_t sent);

// The conditions of a PUT made under the room's lock `token` over the file
// read under it: one that `exists` with entity tag `tag` (empty when the
// server gave none), or none yet. The tag goes in the If header beside the
// token, never in If-Match, which no weak tag matches.
std::vector<std::string> putHeaders(const std::string& token, bool exists, const std::string& tag);

// A weak entity tag (W/"...") may stand for more than one state of a file.
bool isWeakTag(std::string_view tag);

}  // namespace vm
