// The show's images and the size in pixels of each.
//
// The show draws its images at their own size, cut into cells of known sizes (the end screen's
// strip, the two column strips) or laid as textures on its own meshes, so it knows the size of
// every image as it knows the records of every line drawing (dibujo.h). Start-up refuses an
// image file whose header states another size, naming the file and both sizes
// (FindDemoMediaProblems, media.h): a valid picture of another size would otherwise be drawn
// wrong, silently. The media generator (tools/mediagen) checks every image it writes against
// this table and fails when one comes out otherwise.
#pragma once

#include <array>
#include <string_view>

struct ImagenDelShow {
    std::string_view archivo;
    int ancho;
    int alto;
};
// In the order of DemoMediaFiles (media.h).
inline constexpr std::array<ImagenDelShow, 30> kImagenes = {{
    {"media/portada.png", 800, 600},
    {"media/fondo.png", 800, 600},
    {"media/marco.png", 800, 600},
    {"media/txt_theuniverse.png", 800, 600},
    {"media/txt_is.png", 800, 600},
    {"media/txt_fewunsorted.png", 800, 600},
    {"media/txt_blocks.png", 800, 600},
    {"media/lapiz.png", 32, 32},
    {"media/flare.png", 64, 64},
    {"media/kolumo.png", 3 * 334, 229}, // 3 cells of 334 x 229
    {"media/obel.png", 560, 219},
    {"media/varnik.png", 566, 190},
    {"media/scroll0.png", 512, 512},
    {"media/scroll1.png", 512, 512},
    {"media/scroll2.png", 512, 512},
    {"media/scroll3.png", 512, 512},
    {"media/scroll4.png", 512, 512},
    {"media/scroll5.png", 512, 512},
    {"media/cubo0000b.png", 512, 512},
    {"media/cubo0001b.png", 512, 512},
    {"media/cubo0002b.png", 512, 512},
    {"media/cubo0003b.png", 512, 512},
    {"media/cubo0004b.png", 512, 512},
    {"media/cubo0005b.png", 512, 512},
    {"media/piezalinea.png", 128, 128},
    {"media/ticker.png", 800, 100},
    {"media/creditos.png", 2600, 36},     // 2600 columns of 1 x 36
    {"media/scrollkolumo.png", 3600, 36}, // 3600 columns of 1 x 36
    {"media/halvrenstudios.png", 338, 76},
    {"media/pieza.png", 128, 128},
}};
// The entry of kImagenes for `archivo` ("media/..."); null for a file that is none of them.
constexpr const ImagenDelShow* BuscaImagen(std::string_view archivo) {
    for (const ImagenDelShow& i : kImagenes)
        if (i.archivo == archivo) return &i;
    return nullptr;
}
