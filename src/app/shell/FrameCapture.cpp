/*
 * Turns the window's pixels into a PNG file with zlib and the standard C file calls. CaptureWindow
 * locks the render context, reads the pixels back, passes them to EncodePng and writes the result
 * in one go. IsSafeCaptureName is a separate test that the caller makes on the name before
 * building the path, because CaptureWindow takes its path as given.
 */
#include "app/shell/FrameCapture.h"

#include <cstdio>
#include <memory>

#include <zlib.h>

#include "core/Log.h"
#include "platform/gl/GlContext.h"
#include "render/RenderInterface.h"

namespace
{

constexpr size_t kMaxCaptureName = 64;

// PNG stores its numbers with the highest byte first: 800 is 0x320 and becomes 00 00 03 20.
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The length counts the data alone, while the checksum covers type and data. That is why start is
// taken after the length is written. An empty IEND chunk has length 0 but still a checksum over
// its four type letters.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    PutBigEndian32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian32(out, static_cast<uint32_t>(crc));
}

} // namespace

bool IsSafeCaptureName(const std::string& name)
{
    // The length test comes first because size() - 4 would wrap around for a shorter name. "a.png"
    // is the shortest name accepted; "a.PNG" fails, as the ending is compared with its case.
    if (name.size() < 5 || name.size() > kMaxCaptureName || name.front() == '.' ||
        name.compare(name.size() - 4, 4, ".png") != 0)
    {
        return false;
    }
    for (char c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain)
        {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    // Widened before multiplying, so a large width does not overflow 32 bits. For a 2 x 2 image a
    // row is 8 bytes, rgba must hold 16, and raw below becomes 18 with its two filter bytes.
    const size_t row = static_cast<size_t>(width) * 4;
    if (width == 0 || height == 0 || rgba.size() != row * height)
    {
        return {};
    }
    // Every row starts with filter type 0 (none).
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * height);
    for (uint32_t y = 0; y < height; ++y)
    {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                   rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
    }
    // compressBound gives the worst case; compress then puts the real size into packedSize, and
    // the buffer is cut to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
    {
        return {};
    }
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian32(header, width);
    PutBigEndian32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

bool CaptureWindow(RenderInterface& renderInterface, const std::string& path)
{
    ContextLock lock;
    renderInterface.LockContext(lock);
    // The cast also gives null when the lock holds no context, so both cases end here.
    auto* context = dynamic_cast<gpu::GlContext*>(lock.GetContext());
    if (context == nullptr)
    {
        Log(kLogAlways, kLogGraphics, "The last frame is not saved: this backend cannot read back");
        return false;
    }
    gpu::GlContext::Pixels pixels;
    if (!context->ReadWindow(pixels))
    {
        Log(kLogAlways, kLogGraphics, "The last frame could not be read back");
        return false;
    }
    const std::vector<uint8_t> png = EncodePng(pixels.width, pixels.height, pixels.rgba);
    // The unique_ptr closes the file if the write fails. On the good path release() hands it to
    // fclose, so it is not closed twice and the result of the close can be checked.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    // The close flushes what the write left buffered: a full disk shows
    // there.
    if (png.empty() || !file || std::fwrite(png.data(), 1, png.size(), file.get()) != png.size() ||
        std::fclose(file.release()) != 0)
    {
        Log(kLogAlways, kLogGraphics, "The last frame could not be written to %s", path.c_str());
        return false;
    }
    Log(kLogAlways, kLogGraphics, "Saved the last frame (%u x %u) to %s", pixels.width,
        pixels.height, path.c_str());
    return true;
}
