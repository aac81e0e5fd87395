#include "app/main_window.h"

#include "app/globals.h"
#include "app/window_proc.h"
#include "res/resource.h"

bool RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN));
  windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SMALL));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassExA(&windowClass) != 0;
}

void UnregisterMainClass(HINSTANCE instance) {
  UnregisterClassA(kWindowClass, instance);
}

HWND CreateMainWindow(HINSTANCE instance) {
  return CreateWindowExA(WS_EX_CLIENTEDGE, kWindowClass, "Korvane", WS_CAPTION | WS_SYSMENU,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                         nullptr, instance, nullptr);
}

int RunMessageLoop() {
  MSG message;
  for (;;) {
    // The session's end posts the quit message too, but a modal loop that
    // was open then (a tracked menu, under Wine) may have taken it.
    if (g_sessionEnded) return 0;
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return -1;  // retrying would spin for ever
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
