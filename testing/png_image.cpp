// PNG: the chunks, zlib for the image data, and the five row filters of the PNG standard.
#include "testing/png_image.h"

#include <cstdlib>
#include <zlib.h>

namespace {

// PNG stores integers most significant byte first, so the bytes 00 00 01 02 give 258. Each byte
// passes through unsigned char because a plain char of 0x80 or above may be negative, and its sign
// bits would overwrite the others. The caller makes sure that four bytes exist from at.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Picks whichever neighbour lies nearest to a + b - c, with ties going to a, then b; another order
// would decode to wrong bytes. For a = 10, b = 20, c = 18, p is 12, the distances are 2, 8 and 6,
// and a wins.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

PngImage readPng(const std::string& bytes)
{
    PngImage image;
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        image.error = "not a PNG file";
        return image;
    }
    int colourType = -1;
    std::string compressed;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        // The 12 bytes around the data are the length, the type and the trailing checksum.
        if (at + 12 + length > bytes.size()) {
            image.error = "a chunk runs past the end";
            return image;
        }
        if (type == "IHDR") {
            image.width = static_cast<int>(bigEndian(bytes, at + 8));
            image.height = static_cast<int>(bigEndian(bytes, at + 12));
            const int bitDepth = static_cast<unsigned char>(bytes[at + 16]);
            colourType = static_cast<unsigned char>(bytes[at + 17]);
            const int interlace = static_cast<unsigned char>(bytes[at + 20]);
            if (bitDepth != 8 || (colourType != 2 && colourType != 6) || interlace != 0) {
                image.error = "not an 8-bit RGB or RGBA image without interlacing";
                return image;
            }
        } else if (type == "IDAT") {
            // One zlib stream may be split over several chunks, so the pieces are joined before
            // decompressing.
            compressed += bytes.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t channels = colourType == 6 ? 4 : 3;
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    // Each row is preceded by its filter byte: an RGB image 2 wide has a stride of 6 and takes 7
    // bytes per row.
    std::vector<unsigned char> raw((stride + 1) * static_cast<std::size_t>(image.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // colourType is still negative when no header chunk came. The size comparison catches a stream
    // that ends early.
    if (colourType < 0 || uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                                     static_cast<uLong>(compressed.size())) != Z_OK ||
        rawSize != raw.size()) {
        image.error = "the image data does not decompress to its size";
        return image;
    }
    // The row above the first counts as zeros.
    std::vector<unsigned char> previous(stride, 0);
    std::vector<unsigned char> row(stride);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
        const int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= channels ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= channels ? previous[i - channels] : 0;
            const int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
            // The sum wraps modulo 256: 250 + 10 is stored as 4.
            row[i] = static_cast<unsigned char>(line[1 + i] + predictor);
        }
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* pixel = row.data() + static_cast<std::size_t>(x) * channels;
            // Alpha, if present, is dropped.
            image.pixels.push_back((static_cast<std::uint32_t>(pixel[0]) << 16) | (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[2]);
        }
        previous = row;
    }
    return image;
}
