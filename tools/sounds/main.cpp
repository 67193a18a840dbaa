// Synthesises the game's six jingles as small mono 16-bit WAV files:
//   sounds <folder>   writes <folder>/jingle0.wav .. jingle5.wav
// Every sound is made here from sine tones and seeded noise under short
// envelopes, so the build ships no recorded audio.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Note {
    double start;     // seconds
    double length;    // seconds
    double frequency; // Hz; 0 for noise
    double level;     // 0..1
};

// Attack of 5 ms, then an exponential fall to silence at the note's end.
double Envelope(double t, double length)
{
    const double attack = 0.005;
    if (t < attack)
        return t / attack;
    const double fall = (t - attack) / (length - attack);
    return std::exp(-4.0 * fall) * (1.0 - fall);
}

std::vector<int16_t> Render(const std::vector<Note>& notes, uint32_t seed)
{
    double total = 0;
    for (const Note& note : notes)
        total = std::max(total, note.start + note.length);
    std::vector<double> mix(size_t(total * kRate) + 1, 0.0);
    std::mt19937 noise(seed);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    for (const Note& note : notes) {
        const size_t first = size_t(note.start * kRate);
        const size_t count = size_t(note.length * kRate);
        double low = 0; // noise through a one-pole low pass: a dull scrape
        for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = double(i) / kRate;
            double wave;
            if (note.frequency > 0) {
                const double phase = 2 * kPi * note.frequency * t;
                wave = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase);
            } else {
                low += 0.15 * (spread(noise) - low);
                wave = 3.0 * low;
            }
            mix[first + i] += note.level * Envelope(t, note.length) * wave;
        }
    }
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = int16_t(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32000.0));
    return samples;
}

void Put16(FILE* file, uint32_t value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    fwrite(bytes, 1, 2, file);
}

void Put32(FILE* file, uint32_t value)
{
    Put16(file, value & 0xFFFF);
    Put16(file, value >> 16);
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    fwrite("RIFF", 1, 4, file);
    Put32(file, 36 + dataBytes);
    fwrite("WAVEfmt ", 1, 8, file);
    Put32(file, 16);     // format chunk size
    Put16(file, 1);      // PCM
    Put16(file, 1);      // mono
    Put32(file, kRate);
    Put32(file, kRate * 2); // bytes per second
    Put16(file, 2);      // block align
    Put16(file, 16);     // bits per sample
    fwrite("data", 1, 4, file);
    Put32(file, dataBytes);
    for (int16_t sample : samples)
        Put16(file, uint16_t(sample));
    return fclose(file) == 0;
}

// One entry per jingle, in the game's numbering.
const std::vector<Note> kJingles[6] = {
    // 0: a mouse click, a short high blip.
    {{0.0, 0.06, 1760, 0.5}},
    // 1: a box on a goal, two rising notes.
    {{0.0, 0.12, 659.3, 0.5}, {0.1, 0.25, 987.8, 0.5}},
    // 2: the level is solved, a major arpeggio up to the octave.
    {{0.0, 0.15, 523.3, 0.4}, {0.12, 0.15, 659.3, 0.4}, {0.24, 0.15, 784.0, 0.4}, {0.36, 0.5, 1046.5, 0.45}},
    // 3: a push starts, a low scrape under a dull tone.
    {{0.0, 0.25, 0, 0.6}, {0.0, 0.2, 110, 0.3}},
    // 4: the keeper stands, a soft low hum.
    {{0.0, 0.8, 196, 0.12}, {0.0, 0.8, 294, 0.06}},
    // 5: a step, a short thud.
    {{0.0, 0.09, 0, 0.5}, {0.0, 0.08, 82.4, 0.5}},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: sounds <output folder>\n");
        return 2;
    }
    for (int i = 0; i < 6; ++i) {
        const std::string path = std::string(argv[1]) + "/jingle" + std::to_string(i) + ".wav";
        if (!WriteWav(path, Render(kJingles[i], 1000u + uint32_t(i)))) {
            fprintf(stderr, "sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
