/*
 * Converts between 16-bit PCM WAV bytes and clips of interleaved samples. LoadWav reads a whole
 * file and hands it to ParseWav, which walks the chunks, checks the format and copies the samples
 * out; EncodeWav writes the same layout back. Numbers are put together byte by byte, low byte
 * first, so the host's byte order does not matter. ParseWav reports a reason and logs nothing,
 * while LoadWav logs that reason with the file name.
 */
#include "platform/AudioClip.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Debug.h"
#include "platform/TextFormat.h"

namespace Engine {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    // Each byte is widened before shifting, since a high byte of 0x80 or more would otherwise
    // reach the sign bit of an int. Bytes 44 AC 00 00 give 0xAC44, which is 44100.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
// Compares four bytes with no length check, so the caller must have made sure they exist.
bool Tag(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t((v >> (8 * i)) & 0xff));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// Gives ParseWav a one-step exit: stores the reason if the caller wants one and yields the null
// clip.
std::shared_ptr<AudioClip> Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return nullptr;
}

}  // namespace

// Checks nothing itself; Create and ParseWav validate the channel count, frequency and whole
// frames before they get here.
AudioClip::AudioClip(Key, std::string name, int channels, int frequency,
                     std::vector<std::int16_t> data)
    : channels_(channels), frequency_(frequency), data_(std::move(data)) {
    SetName(std::move(name));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<std::int16_t> interleaved) {
    if (channels < 1 || channels > kMaxChannels) return nullptr;
    if (frequency < kMinFrequency || frequency > kMaxFrequency) return nullptr;
    // Samples must form whole frames: 6 stereo samples make 3 frames, 5 are refused. An empty list
    // passes. The channel check above keeps the divisor from being zero.
    if (interleaved.size() % size_t(channels) != 0) return nullptr;
    return std::make_shared<AudioClip>(Key{}, std::move(name), channels, frequency,
                                       std::move(interleaved));
}

std::shared_ptr<AudioClip> AudioClip::ParseWav(std::span<const std::uint8_t> bytes,
                                               std::string name, std::string* error) {
    const std::uint8_t* p = bytes.data();
    const size_t size = bytes.size();
    // The size test comes first because the tags read up to byte 12. The RIFF size field at byte 4
    // is not consulted.
    if (size < 12 || !Tag(p, "RIFF") || !Tag(p + 8, "WAVE"))
        return Fail(error, "not a RIFF/WAVE file");

    bool haveFormat = false;
    std::uint16_t channels = 0;
    std::uint32_t frequency = 0;
    const std::uint8_t* data = nullptr;
    size_t dataSize = 0;

    size_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = p + pos;
        const size_t chunkSize = U32(chunk + 4);
        const size_t body = pos + 8;
        // The loop condition guarantees body <= size, so the subtraction cannot wrap, whereas
        // adding an untrusted chunkSize to body could. This covers skipped chunks as well as the
        // two that are used.
        if (chunkSize > size - body) return Fail(error, "truncated file");
        if (Tag(chunk, "fmt ")) {
            // The fields read below end at byte 16 of the chunk body.
            if (chunkSize < 16) return Fail(error, "format chunk too short");
            std::uint16_t format = U16(chunk + 8);
            channels = U16(chunk + 10);
            frequency = U32(chunk + 12);
            const std::uint16_t blockAlign = U16(chunk + 20);
            const std::uint16_t bits = U16(chunk + 22);
            // The extensible form keeps the real format code in the first two bytes of its
            // sub-format id, at body offset 24. A shorter chunk keeps the extensible code and is
            // refused next.
            if (format == kFormatExtensible && chunkSize >= 40) format = U16(chunk + 32);
            if (format != kFormatPcm)
                return Fail(error, Format("unsupported format {0} (only PCM)", int(format)));
            if (bits != 16)
                return Fail(error, Format("unsupported {0}-bit samples (only 16-bit)", int(bits)));
            if (channels < 1 || channels > kMaxChannels)
                return Fail(error, Format("unsupported channel count {0}", int(channels)));
            // Compared as unsigned, so a huge value is rejected before the later conversion to
            // int.
            if (frequency < std::uint32_t(kMinFrequency) ||
                frequency > std::uint32_t(kMaxFrequency))
                return Fail(error, Format("unsupported frequency {0}", std::int64_t(frequency)));
            // One frame holds a 2-byte sample per channel, so stereo must say 4. The copy below
            // relies on this packing.
            if (blockAlign != channels * 2) return Fail(error, "inconsistent block alignment");
            haveFormat = true;
        } else if (Tag(chunk, "data")) {
            data = chunk + 8;
            dataSize = chunkSize;
        }
        // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
        pos = body + chunkSize + (chunkSize & 1);
        // The two chunks may come in either order; whatever follows once both are known is not
        // looked at.
        if (data && haveFormat) break;
    }
    if (!haveFormat) return Fail(error, "no format chunk");
    if (!data) return Fail(error, "no data chunk");

    // For stereo a frame is 4 bytes, so 10 data bytes give 2 frames and 4 samples. The format
    // check has ruled out zero channels.
    const size_t frameBytes = size_t(channels) * 2;
    const size_t frames = dataSize / frameBytes;  // a trailing partial frame is dropped
    std::vector<std::int16_t> samples(frames * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(U16(data + 2 * i));
    return std::make_shared<AudioClip>(Key{}, std::move(name), int(channels), int(frequency),
                                       std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Debug::LogError(Format("AudioClip: cannot open \"{0}\"", file.string()));
        return nullptr;
    }
    // Stream buffer iterators keep whitespace bytes, and the extra parentheses stop the line from
    // being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        Debug::LogError(Format("AudioClip: cannot read \"{0}\"", file.string()));
        return nullptr;
    }
    std::string reason;
    // The clip is named after the file without its last extension, so "door.wav" becomes "door".
    auto clip = ParseWav(bytes, file.stem().string(), &reason);
    if (!clip)
        Debug::LogError(Format("AudioClip: cannot load \"{0}\": {1}", file.string(), reason));
    return clip;
}

std::vector<std::uint8_t> AudioClip::EncodeWav() const {
    const std::uint32_t dataBytes = std::uint32_t(data_.size() * 2);
    std::vector<std::uint8_t> out;
    // The header takes 44 bytes: 12 for RIFF/WAVE, 24 for the format chunk and 8 for the data
    // chunk's tag and size.
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // This size leaves out the 8 bytes of the RIFF tag and the size itself, hence 36. Two mono
    // samples give 4 data bytes, 40 here and a 48-byte file.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, kFormatPcm);
    Put16(out, std::uint16_t(channels_));
    Put32(out, std::uint32_t(frequency_));
    // Bytes per second: 44100 Hz stereo gives 176400.
    Put32(out, std::uint32_t(frequency_ * channels_ * 2));
    Put16(out, std::uint16_t(channels_ * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    // The cast keeps the bit pattern, so -1 is written as FF FF and ParseWav's cast turns it back.
    // Two bytes per sample keep the chunk even, so no pad byte is needed.
    for (std::int16_t s : data_) Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace Engine
