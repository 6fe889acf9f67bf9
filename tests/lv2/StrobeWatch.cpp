// lumo-test-strobe-watch: how the strobe moves in a panel window on the X
// display, read from the window's pixels. It reads one row across the strobe
// every millisecond or two for SECONDS, takes each change of the row as a
// frame the panel drew, finds the bars' rising edges (dark background to
// bright bar), follows them from frame to frame and prints one line:
//   frames_per_second periods_per_second
// the second signed, positive when the bars move right. A step is taken as
// the one within half a period; with a DIRECTION (1 or -1) as the one within
// a quarter period against it and three quarters with it, so that near half a
// period per frame a late frame does not read as the other way (a step the
// other way still reads as a wrong speed).
//   lumo-test-strobe-watch WINDOW SECONDS X Y WIDTH PERIOD_PIXELS [DIRECTION]
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The row's brightness (red channel), nullopt when the window cannot be read.
std::optional<std::vector<uint8_t>> readRow(xcb_connection_t* c, xcb_window_t w, int x, int y, int width) {
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y), uint16_t(width), 1, ~0u), nullptr);
    if (r == nullptr) return std::nullopt;
    const uint8_t* data = xcb_get_image_data(r);
    const int length = xcb_get_image_data_length(r);
    std::vector<uint8_t> row(static_cast<size_t>(width), 0);
    for (int i = 0; i < width && 4 * i + 2 < length; ++i) row[size_t(i)] = data[4 * i + 2];
    free(r);
    return row;
}

// The first rising edge's column, or -1 when the row has none.
int firstRisingEdge(const std::vector<uint8_t>& row) {
    for (size_t i = 1; i < row.size(); ++i)
        if (row[i - 1] < 128 && row[i] >= 128) return int(i);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: lumo-test-strobe-watch WINDOW SECONDS X Y WIDTH PERIOD_PIXELS [DIRECTION]\n");
        return 2;
    }
    const xcb_window_t window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const double seconds = std::atof(argv[2]);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), width = std::atoi(argv[5]);
    const double period = std::atof(argv[6]);
    const int direction = argc == 8 ? std::atoi(argv[7]) : 0;
    // The steps taken: (low, low + period].
    const double low = direction > 0 ? -period / 4 : direction < 0 ? -3 * period / 4 : -period / 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "lumo-test-strobe-watch: no X display\n");
        return 1;
    }
    std::vector<uint8_t> last;
    double firstFrame = 0, lastFrame = 0, moved = 0;
    int frames = 0, lastEdge = -1;
    const double end = now() + seconds;
    while (now() < end) {
        const double t = now();
        const auto row = readRow(c, window, x, y, width);
        if (!row) {
            std::fprintf(stderr, "lumo-test-strobe-watch: cannot read window 0x%x\n", unsigned(window));
            return 1;
        }
        if (*row != last) {
            const int edge = firstRisingEdge(*row);
            if (!last.empty()) {
                ++frames;
                lastFrame = t;
                if (frames == 1) firstFrame = t;
                if (edge >= 0 && lastEdge >= 0) {
                    // Edges repeat every period.
                    double step = std::fmod(double(edge - lastEdge), period);
                    if (step > low + period) step -= period;
                    if (step <= low) step += period;
                    if (frames > 1) moved += step;
                }
            }
            last = *row;
            lastEdge = edge;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
    }
    xcb_disconnect(c);
    const double span = lastFrame - firstFrame;
    std::printf("%.3f %.6f\n", span > 0 ? (frames - 1) / span : 0.0, span > 0 ? moved / period / span : 0.0);
    return 0;
}
