/*
 * Packs frames into one PNG and writes a plist that gives each frame's rectangle in it. Add stores
 * a private copy of the pixels, the destructor frees the copies, and Write lays them out in rows
 * on a local list, so it leaves the collected frames as they are and can be called again after
 * more are added.
 */
#include "Sheet.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace art {

namespace {

constexpr int kSheetWidth = 1024;  // pixels; rows wrap at this width
constexpr int kGap = 2;            // between frames, so filtering never bleeds a neighbour in

// "{a,b}" (by snprintf: GCC 12 takes a literal + temporary string for an overlapping copy).
std::string Braces(int a, int b) {
    // Two ints of up to 11 characters, the punctuation and the end mark take 26 bytes at most.
    char text[48];
    std::snprintf(text, sizeof text, "{%d,%d}", a, b);
    return text;
}

}  // namespace

Sheet::~Sheet() {
    for (Frame& f : frames_) {
        cairo_surface_destroy(f.pixels);
    }
}

void Sheet::Add(const std::string& frame, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    Frame f;
    f.name = frame;
    f.w = cairo_image_surface_get_width(surface);
    f.h = cairo_image_surface_get_height(surface);
    f.pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, f.w, f.h);
    cairo_t* cr = cairo_create(f.pixels);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The list copies just the pointer, so from here the sheet owns the surface.
    frames_.push_back(f);
}

bool Sheet::Write(const std::string& dir) const {
    // Rows of frames, tallest first; the frames keep their names' order in the list.
    std::vector<Frame> placed = frames_;
    std::vector<size_t> order(placed.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Sorting indices leaves placed itself in Add order for the list; frames of equal height are
    // also laid out in that order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return placed[a].h > placed[b].h; });
    int x = 0, y = 0, rowHeight = 0, width = 0;
    for (size_t i : order) {
        Frame& f = placed[i];
        // Without x > 0 an over-wide first frame would start a needless row. Of two frames 600
        // wide, the second would end at 602 + 600 = 1202, so it moves to the next row.
        if (x > 0 && x + f.w > kSheetWidth) {
            x = 0;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        f.x = x;
        f.y = y;
        x += f.w + kGap;
        rowHeight = std::max(rowHeight, f.h);
        width = std::max(width, f.x + f.w);
    }
    const int height = y + rowHeight;
    // With no frames the size is 0 x 0, and the floor of 1 still gives a picture that can be
    // written.
    cairo_surface_t* sheet =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    cairo_t* cr = cairo_create(sheet);
    for (const Frame& f : placed) {
        cairo_set_source_surface(cr, f.pixels, f.x, f.y);
        cairo_rectangle(cr, f.x, f.y, f.w, f.h);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(sheet);
    const bool pictureWritten =
        cairo_surface_write_to_png(sheet, (dir + "/" + name_ + ".png").c_str()) ==
        CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);

    std::ofstream list(dir + "/" + name_ + ".plist");
    list << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (const Frame& f : placed) {
        list << "    <key>" << f.name << "</key>\n    <dict>\n"
             << "      <key>frame</key><string>{" << Braces(f.x, f.y) << "," << Braces(f.w, f.h)
             << "}</string>\n"
             << "      <key>offset</key><string>{0,0}</string>\n"
             << "      <key>rotated</key><false/>\n"
             << "      <key>sourceSize</key><string>" << Braces(f.w, f.h) << "</string>\n"
             << "    </dict>\n";
    }
    list << "  </dict>\n  <key>metadata</key>\n  <dict>\n"
         << "    <key>format</key><integer>2</integer>\n"
         << "    <key>size</key><string>" << Braces(width, height) << "</string>\n"
         << "    <key>textureFileName</key><string>" << name_ << ".png</string>\n"
         << "  </dict>\n</dict>\n</plist>\n";
    list.close();
    // Checked after close, so a failed final flush counts; a list file that did not open gives
    // false here too.
    return pictureWritten && list.good();
}

}  // namespace art
