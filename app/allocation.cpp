// The program's allocation. The objects it makes (the terminal screen, its
// pipe link and its font) are created with new (std::nothrow): a failed
// allocation yields null, which their owners check. These replace the C++
// runtime's own operators, which would bring its exception machinery into
// the program; malloc and free are the system msvcrt's.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size);
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
