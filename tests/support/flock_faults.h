#pragma once
// flock as a file system without it answers (NFS without its lock manager):
// ENOLCK, for every caller in this process and in children forked later.
namespace vm::test {

void setFlockFails(bool fails);

}  // namespace vm::test
