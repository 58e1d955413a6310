// Writes a PNG of the X screen (for example Xvfb's, while palisk shows a page):
//   palisk-screenshot OUT.png
#include <gdk/gdk.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: palisk-screenshot OUT.png\n");
        return 2;
    }
    if (!gdk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "palisk-screenshot: no display\n");
        return 1;
    }
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    GError* error = nullptr;
    if (!pixbuf || !gdk_pixbuf_save(pixbuf, argv[1], "png", &error, nullptr)) {
        std::fprintf(stderr, "palisk-screenshot: %s\n", error ? error->message : "no picture of the screen");
        return 1;
    }
    g_object_unref(pixbuf);
    return 0;
}
