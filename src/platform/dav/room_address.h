#pragma once
// The small decisions of a room on a WebDAV server, kept apart from the
// requests that follow them.
#include <string>
#include <string_view>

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

// A weak entity tag (W/"...") may stand for more than one state of a file.
bool isWeakTag(std::string_view tag);

}  // namespace vm
