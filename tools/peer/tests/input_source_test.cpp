// cat's input from a pipe, read on a thread of its own.
#include "input_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "peer_process.h"

namespace {

constexpr DWORD kPatienceMs = 10000;

// The served end of a pipe that an InputSource opens by its name.
class InputPipe {
 public:
  InputPipe() : name_(UniquePipeName()) {
    server_ = CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096,
                               0, nullptr);
  }
  ~InputPipe() {
    if (client_ != INVALID_HANDLE_VALUE) CloseHandle(client_);
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
  }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;

  const std::string& name() const { return name_; }
  bool ok() const { return server_ != INVALID_HANDLE_VALUE; }
  // The reading end, as a program's standard input would be; it stays open
  // as long as the pipe.
  HANDLE OpenClient() {
    if (client_ != INVALID_HANDLE_VALUE) CloseHandle(client_);
    client_ = CreateFileA(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return client_;
  }
  bool Write(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(server_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }

 private:
  std::string name_;
  HANDLE server_;
  HANDLE client_ = INVALID_HANDLE_VALUE;
};

TEST(PeerInputSource, HandsOverEachChunkFromItsReaderThread) {
  InputPipe pipe;
  ASSERT_TRUE(pipe.ok());
  InputSource input;
  ASSERT_TRUE(input.Open(pipe.name())) << input.error();
  for (const char* text : {"first chunk\n", "second\n"}) {
    ASSERT_TRUE(pipe.Write(text));
    ASSERT_EQ(WaitForSingleObject(input.ready(), kPatienceMs), WAIT_OBJECT_0) << text;
    const char* data = nullptr;
    int length = 0;
    input.Take(&data, &length);
    EXPECT_EQ(std::string(data, static_cast<size_t>(length)), text);
    input.Done();
    EXPECT_FALSE(input.ended());
  }
}

// The program ends with the reader still blocked in its read of standard
// input, and that read may return while the exiting main thread reuses
// what held the source: the reader must write nothing there. Here the
// source lies in storage of the test's own, marked once it is destroyed,
// and bytes come after that.
TEST(PeerInputSource, ItsReaderTouchesNothingOfTheSourceOnceItIsGone) {
  InputPipe pipe;
  ASSERT_TRUE(pipe.ok());
  const HANDLE client = pipe.OpenClient();
  ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
  const HANDLE standardInput = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, client);
  alignas(InputSource) unsigned char storage[sizeof(InputSource)];
  InputSource* input = new (storage) InputSource();
  const bool opened = input->Open("-");
  SetStdHandle(STD_INPUT_HANDLE, standardInput);
  ASSERT_TRUE(opened) << input->error();
  input->~InputSource();
  unsigned char marked[sizeof storage];
  std::memset(marked, 0xA5, sizeof marked);
  std::memcpy(storage, marked, sizeof storage);

  // Standard input is not the source's to close: the bytes get through,
  // to a reader that is still there or to nobody.
  ASSERT_TRUE(pipe.Write("late bytes\n"));
  // Nothing is expected to happen: watched for a while.
  const DWORD start = GetTickCount();
  while (std::memcmp(storage, marked, sizeof storage) == 0 && GetTickCount() - start < 1000) {
    Sleep(10);
  }
  EXPECT_EQ(std::memcmp(storage, marked, sizeof storage), 0);
}

}  // namespace
