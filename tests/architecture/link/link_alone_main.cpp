// The program of the link check: nothing of its own, so that every symbol the
// library it is linked with uses must come from that library's declared
// dependencies.
int main() {
  return 0;
}
