// A library that breaks the rule the symbol check enforces: a C++ function
// in the global namespace beside the library's own names. The check must
// fail on it.
namespace peer_library {
int Kept() {
  return 1;
}
}  // namespace peer_library

int Stray() {
  return peer_library::Kept() + 1;
}
