// SPDX-License-Identifier: MIT
#pragma once

namespace disk {

// Gives the file open on `to` exactly the extended attributes of the file
// open on `from` (ACLs and security labels among them), removing any it has
// that `from` lacks. False when not all of them can be read or set: then the
// new file would not be what the old one was.
bool CopyExtendedAttributes(int from, int to);

}  // namespace disk
