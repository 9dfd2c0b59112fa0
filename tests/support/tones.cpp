// The speaker's recorded samples (SDL's disk driver: signed 16-bit mono at 44100 Hz) split into
// tones: runs of one frequency or of silence.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace e2e {

std::vector<Tone> tones_in(const std::filesystem::path& audio_file) {
    constexpr double rate = 44100.0;
    constexpr int silence_level = 328;    // 1% of full scale
    constexpr size_t least_silence = 44;  // shorter quiet stretches are the edges of a wave

    std::string bytes = read_file(audio_file);
    size_t count = bytes.size() / 2;
    std::vector<int> samples(count);
    for (size_t index = 0; index < count; ++index) {
        samples[index] = int16_t(uint16_t(uint8_t(bytes[2 * index])) |
                                 uint16_t(uint8_t(bytes[2 * index + 1]) << 8));
    }

    // A piece of the recording: silence, or sound with the half-waves it contains.
    struct Piece {
        size_t begin, end;  // samples [begin, end)
        double frequency;   // 0 for silence
    };
    std::vector<Piece> pieces;
    auto add_piece = [&](size_t begin, size_t end, double frequency) {
        if (end <= begin) return;
        if (!pieces.empty()) {
            Piece& last = pieces.back();
            bool same = (frequency == 0 && last.frequency == 0) ||
                        (frequency > 0 && last.frequency > 0 &&
                         std::abs(frequency - last.frequency) <= 0.05 * last.frequency);
            if (same) {
                double weight_last = double(last.end - last.begin);
                double weight_new = double(end - begin);
                if (frequency > 0) {
                    last.frequency = (last.frequency * weight_last + frequency * weight_new) /
                                     (weight_last + weight_new);
                }
                last.end = end;
                return;
            }
        }
        pieces.push_back({begin, end, frequency});
    };

    // Sound: split where the length of the half-waves changes.
    auto add_sound = [&](size_t begin, size_t end) {
        std::vector<size_t> crossings;  // first sample of each new sign
        int sign = 0;
        for (size_t index = begin; index < end; ++index) {
            int value = samples[index];
            int now = value > silence_level ? 1 : value < -silence_level ? -1 : 0;
            if (now == 0) continue;
            if (sign != 0 && now != sign) crossings.push_back(index);
            sign = now;
        }
        if (crossings.size() < 2) {
            // Too short to hold a whole half-wave: take its length for one.
            add_piece(begin, end, rate / (2.0 * double(std::max<size_t>(end - begin, 1))));
            return;
        }
        // Runs of half-waves of one length (within 5%, or the one sample that rounding gives).
        // At a change of tone the old tone's last half-wave is usually cut short: that odd one
        // still belongs to the old tone.
        double run_sum = 0;
        size_t run_count = 0;
        size_t piece_begin = begin;
        auto fits = [](double half_wave, double mean) {
            return std::abs(half_wave - mean) <= std::max(0.05 * mean, 1.0);
        };
        auto close_run = [&](size_t piece_end) {
            if (run_count >= 2) {
                add_piece(piece_begin, piece_end, rate * double(run_count) / (2.0 * run_sum));
                piece_begin = piece_end;
            }
            // A single half-wave tells too little: it goes with what follows.
            run_sum = 0;
            run_count = 0;
        };
        for (size_t index = 1; index < crossings.size(); ++index) {
            double half_wave = double(crossings[index] - crossings[index - 1]);
            if (run_count > 0 && !fits(half_wave, run_sum / double(run_count))) {
                double mean = run_sum / double(run_count);
                bool has_next = index + 1 < crossings.size();
                double next = has_next ? double(crossings[index + 1] - crossings[index]) : 0;
                if (has_next && fits(next, mean)) {
                    // A glitch within the tone; counted, so that a mean that started off a
                    // little high or low comes right rather than rejecting ever more of the tone.
                } else if (has_next && fits(half_wave, next)) {
                    close_run(crossings[index - 1]);  // a clean change of tone
                } else {
                    close_run(crossings[index]);  // the odd one ends the old tone
                    continue;
                }
            }
            run_sum += half_wave;
            ++run_count;
        }
        if (run_count >= 2) {
            add_piece(piece_begin, end, rate * double(run_count) / (2.0 * run_sum));
        } else if (piece_begin > begin) {
            pieces.back().end = end;  // a tail too short to measure goes with the tone before
        } else {
            double span = double(crossings.back() - crossings.front());
            add_piece(begin, end, rate * double(crossings.size() - 1) / (2.0 * span));
        }
    };

    size_t index = 0;
    while (index < count) {
        // A sound lasts until a quiet stretch long enough to be silence.
        size_t start = index;
        bool quiet_here = std::abs(samples[index]) <= silence_level;
        size_t run_end = index;
        while (run_end < count && (std::abs(samples[run_end]) <= silence_level) == quiet_here) {
            ++run_end;
        }
        if (quiet_here && (run_end - start >= least_silence || start == 0 || run_end == count)) {
            add_piece(start, run_end, 0);
            index = run_end;
            continue;
        }
        // Sound, bridging quiet stretches too short to be silence.
        size_t sound_end = run_end;
        while (sound_end < count) {
            size_t quiet_end = sound_end;
            while (quiet_end < count && std::abs(samples[quiet_end]) <= silence_level) ++quiet_end;
            if (quiet_end - sound_end >= least_silence || quiet_end == count) break;
            sound_end = quiet_end;
            while (sound_end < count && std::abs(samples[sound_end]) > silence_level) ++sound_end;
        }
        add_sound(start, sound_end);
        index = sound_end;
    }

    // A scrap of a few milliseconds between two tones is their seam, not a tone of its own.
    constexpr size_t least_tone = 132;  // 3 ms
    std::vector<Piece> joined;
    for (size_t at = 0; at < pieces.size(); ++at) {
        Piece piece = pieces[at];
        bool scrap = piece.frequency > 0 && piece.end - piece.begin < least_tone;
        if (scrap && !joined.empty() && joined.back().frequency > 0) {
            joined.back().end = piece.end;
            continue;
        }
        if (scrap && at + 1 < pieces.size() && pieces[at + 1].frequency > 0) {
            pieces[at + 1].begin = piece.begin;
            continue;
        }
        joined.push_back(piece);
    }

    std::vector<Tone> tones;
    for (const Piece& piece : joined) {
        int milliseconds = int(std::lround(double(piece.end - piece.begin) * 1000.0 / rate));
        int frequency = int(std::lround(piece.frequency));
        if (milliseconds == 0) continue;
        if (!tones.empty() && tones.back().frequency == frequency) {
            tones.back().milliseconds += milliseconds;
        } else {
            tones.push_back({frequency, milliseconds});
        }
    }
    return tones;
}

}  // namespace e2e
