// Looking at an X server from outside the program that draws on it (kept apart from the test
// sources: the X headers define macros that clash with the test framework's names).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The colour (0xRRGGBB) of the middle pixel of the first window shown on the X server named;
// nothing while no window is shown or the server cannot be reached.
std::optional<unsigned long> ShownWindowPixel(const std::string& displayName);

// The titles of the windows shown on the X server named (as a window manager reads them: the
// UTF-8 name where a window has one, else its plain name; "" for an untitled window), in the
// order of the root window's children; empty when the server cannot be reached.
std::vector<std::string> ShownWindowTitles(const std::string& displayName);

// What the screen of an X server shows, as a user sees it: its size, its pixels (0xRRGGBB, the
// top row first) and the windows shown on it, in stacking order from the bottom.
struct ScreenView {
    struct Window {
        std::string title;
        int x = 0, y = 0, width = 0, height = 0; // on the screen
    };
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
    std::vector<Window> windows;

    unsigned long Pixel(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height
                   ? 0
                   : pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};
// Nothing when the server cannot be reached.
std::optional<ScreenView> LookAtScreen(const std::string& displayName);

// Moves the pointer of the X server named to (x, y) of its screen, as the user's mouse would;
// false when the server cannot be reached.
bool MovePointerOnScreen(const std::string& displayName, int x, int y);

// How many windows, shown or not, the clients of the X server named have made on its screen
// (the root window's children); nothing when the server cannot be reached.
std::optional<unsigned> WindowsMade(const std::string& displayName);

// The mark a window manager leaves on the root window of an X server: the check property naming
// a window of its own, which names itself.
enum class WindowManagerMark {
    Absent, // no mark: no window manager runs
    Live,   // the mark of one that runs
    Stale,  // a mark naming a window that is gone, as one that ended may leave
};

// Puts that mark on the server named for as long as the object lives, then takes it away again.
// Nothing is done when the server cannot be reached or already bears a mark (a real window
// manager runs there): `placed()` says whether it was.
class FakeWindowManager {
  public:
    FakeWindowManager(const std::string& displayName, WindowManagerMark mark);
    ~FakeWindowManager();
    FakeWindowManager(const FakeWindowManager&) = delete;
    FakeWindowManager& operator=(const FakeWindowManager&) = delete;
    bool placed() const { return placed_; }

  private:
    struct _XDisplay* x_ = nullptr;
    unsigned long window_ = 0;
    bool placed_ = false;
};
