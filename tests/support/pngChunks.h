#pragma once
// PNG files taken apart and put together by hand, for tests and fuzz targets
// that craft damaged pictures: the chunk records (big-endian length, type,
// data, CRC-32 of type and data) after the eight-byte signature.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pngChunks
{
constexpr std::size_t SIGNATURE_BYTES = 8;
constexpr std::size_t CHUNK_OVERHEAD = 12; // length, type, CRC
inline const std::string SIGNATURE("\x89PNG\r\n\x1a\n", SIGNATURE_BYTES);

inline std::uint32_t readBig32(const std::uint8_t* b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

inline void writeBig32(std::uint8_t* b, std::uint32_t v)
{
    b[0] = static_cast<std::uint8_t>(v >> 24);
    b[1] = static_cast<std::uint8_t>(v >> 16);
    b[2] = static_cast<std::uint8_t>(v >> 8);
    b[3] = static_cast<std::uint8_t>(v);
}

inline std::string big32(std::uint32_t v)
{
    std::uint8_t b[4];
    writeBig32(b, v);
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

// The checksum of PNG chunks: CRC-32, polynomial 0xEDB88320 (reflected).
inline std::uint32_t crc(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
    {
        c ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A whole chunk: its length, type, data and checksum.
inline std::string chunk(const std::string& type, const std::string& data)
{
    const std::string covered = type + data;
    return big32(static_cast<std::uint32_t>(data.size())) + covered +
           big32(crc(reinterpret_cast<const std::uint8_t*>(covered.data()), covered.size()));
}

struct chunkRecord
{
    std::string type;
    std::string data;
};

// The chunks of a sound PNG file, in file order.
inline std::vector<chunkRecord> chunksOf(const std::string& png)
{
    std::vector<chunkRecord> chunks;
    std::size_t at = SIGNATURE_BYTES;
    while (at + CHUNK_OVERHEAD <= png.size())
    {
        const std::size_t length = readBig32(reinterpret_cast<const std::uint8_t*>(png.data()) + at);
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += CHUNK_OVERHEAD + length;
    }
    return chunks;
}
} // namespace pngChunks
