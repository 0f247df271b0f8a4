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

// How a PUT made under the room's lock, with the tag of the file read
// under it, ended: `reached` when a connection to the server was made,
// `answered` when a whole answer came back with `status`.
RoomWrite putOutcome(bool reached, bool answered, long status);

// The conditions of a PUT made under the room's lock `token` over the file
// read under it: one that `exists` with entity tag `tag` (empty when the
// server gave none), or none yet. The tag goes in the If header beside the
// token, never in If-Match, which no weak tag matches.
std::vector<std::string> putHeaders(const std::string& token, bool exists, const std::string& tag);

// A weak entity tag (W/"...") may stand for more than one state of a file.
bool isWeakTag(std::string_view tag);

}  // namespace vm
