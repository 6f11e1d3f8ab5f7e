// The conversion of any readable file into the console's sound: frame
// counts, channel choice, sample rounding and the resampler's quality.

#include "firmware/SoundSource.h"
#include "utils/ConsoleSoundSource.h"

#include "support/SoundboardFixture.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
using TestSupport::writeWav;

// In-place radix-2 FFT.
void fft(std::vector<std::complex<double>>& a)
{
    // First reorders the samples into bit-reversed index order, then combines butterflies of
    // doubling length. The size must be a power of two.
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Each pass multiplies by the twiddle factors e^(-2πik/len), advancing w by one root of unity
    // per butterfly.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Sums the power series of I0. Each term is the previous one times (x / 2k)², which gives ((x/2)^k
// / k!)², over 60 terms.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// dBFS per bin (a full-scale sine reads 0 dB at its bin) with a Kaiser window
// whose side lobes lie far below the level being checked.
std::vector<double> spectrumDb(const std::vector<double>& samples)
{
    // Beta 20 buys very low side lobes at the cost of a wide main lobe, which the tone test steps
    // around.
    constexpr double kBeta = 20.0;
    const size_t n = samples.size();
    std::vector<std::complex<double>> bins(n);
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // r runs from -1 at the first sample to 1 at the last, so the window is 1 in the middle
        // and 1 / I0(20) at the ends.
        const double r = 2.0 * double(i) / double(n - 1) - 1.0;
        const double w = besselI0(kBeta * std::sqrt(1.0 - r * r)) / besselI0(kBeta);
        windowSum += w;
        bins[i] = samples[i] * w;
    }
    fft(bins);
    std::vector<double> db(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        db[k] = 20.0 * std::log10(std::abs(bins[k]) * 2.0 / windowSum + 1e-300);
    return db;
}
} // namespace

// Samples are scaled by 32768, rounded half to even and clamped to -32768..32767. So 1.5 / 32768
// becomes 2, 2.5 / 32768 also becomes 2, and 1.0 becomes 32767.
TEST(ConversionTest, ConsoleSampleRoundsHalfToEvenAndClamps)
{
    const struct
    {
        double x;
        int expected;
    } cases[] = {
        { 1.0, 32767 }, { -1.0, -32768 }, { 1.5, 32767 }, { -7.0, -32768 },
        { 0.5 / 32768.0, 0 }, { 1.5 / 32768.0, 2 }, { 2.5 / 32768.0, 2 }, { -0.5 / 32768.0, 0 },
        { -1.5 / 32768.0, -2 }, { 0.6 / 32768.0, 1 }, { 0.0, 0 }, { 12345.0 / 32768.0, 12345 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundSource::toConsoleSample(float(c.x)), c.expected) << "x = " << c.x;
}

// Output frames are the input frames times 48000 over the input rate, truncated. 1000 frames at
// 44.1 kHz give 1088.43, 96001 at 96 kHz give 48000.5, and 3 at 22.05 kHz give 6.53. More than two
// channels are cut to two.
TEST(ConversionTest, OutputLengthFollowsTheRateAndKeepsAtMostTwoChannels)
{
    const auto folder = TestSupport::makeTempFolder("conversion");
    const struct
    {
        double rate;
        int channels;
        juce::int64 frames, expectedFrames;
        int expectedChannels;
    } cases[] = {
        { 44100.0, 2, 44100, 48000, 2 },
        { 44100.0, 1, 1000, 1088, 1 }, // 1088.43 truncated
        { 48000.0, 6, 5000, 5000, 2 },
        { 96000.0, 2, 96001, 48000, 2 },
        { 22050.0, 1, 3, 6, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.rate) + " Hz, " + juce::String(c.channels) + " channels");
        const auto file = writeWav(folder.getChildFile("in.wav"), c.rate, c.channels, c.frames,
                                   [](int ch, juce::int64) { return 0.1f * float(ch + 1); });
        ConsoleSoundSource source(file);
        ASSERT_TRUE(source.open());
        EXPECT_EQ(source.getNumChannels(), c.expectedChannels);
        EXPECT_EQ(source.getOutputFrames(), c.expectedFrames);

        // Every frame of the sound can be read, and after it only silence.
        std::vector<juce::int16> block(size_t(c.expectedFrames + 10) * size_t(c.expectedChannels));
        ASSERT_TRUE(source.readFrames(0, int(c.expectedFrames + 10), c.expectedChannels, block.data()));
        EXPECT_EQ(block[size_t(c.expectedFrames + 5) * size_t(c.expectedChannels)], 0);
    }
}

// At 48 kHz nothing is resampled, so the first two channels must match their input values scaled
// by 32768 to within one step.
TEST(ConversionTest, SixChannelsBecomeTheFirstTwoUnchangedAt48k)
{
    const auto folder = TestSupport::makeTempFolder("conversion");
    const auto file = writeWav(folder.getChildFile("six.wav"), 48000.0, 6, 2000,
                               [](int ch, juce::int64 f) { return float(ch + 1) * 0.05f + float(f % 7) * 0.001f; }, 24);
    ConsoleSoundSource source(file);
    ASSERT_TRUE(source.open());
    std::vector<juce::int16> frames(2000 * 2);
    ASSERT_TRUE(source.readFrames(0, 2000, 2, frames.data()));
    for (int f : { 0, 1, 999, 1999 })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(frames[size_t(f * 2 + ch)], (float(ch + 1) * 0.05f + float(f % 7) * 0.001f) * 32768.0f, 1.0f)
                << "frame " << f << " channel " << ch;
}

TEST(ConversionTest, SineResampledFrom44k1HasNoSpuriousComponentAbove100dB)
{
    const auto folder = TestSupport::makeTempFolder("conversion");
    constexpr double kRate = 44100.0;
    constexpr int kFft = 65536;
    // Two seconds at 44.1 kHz give 96000 frames at 48 kHz.
    const auto file = writeWav(folder.getChildFile("sine.wav"), kRate, 1, juce::int64(kRate * 2),
                               [](int, juce::int64 f) { return TestSupport::sine(1000.0, kRate, f); }, 32);

    ConsoleSoundSource source(file);
    ASSERT_TRUE(source.open());
    ASSERT_EQ(source.getOutputFrames(), 96000);
    std::vector<juce::int16> frames(96000);
    ASSERT_TRUE(source.readFrames(0, 96000, 1, frames.data()));

    // The middle of the sound, away from the start and end transients.
    std::vector<double> samples(kFft);
    // Frames 15000 to 80535 are taken, which lie inside the 96000 frames.
    for (int i = 0; i < kFft; ++i)
        samples[size_t(i)] = frames[size_t(15000 + i)] / 32768.0;
    const auto db = spectrumDb(samples);

    // Each bin is 48000 / 65536, about 0.73 Hz, so 1 kHz falls on bin 1365.
    const double binHz = 48000.0 / kFft;
    const auto toneBin = size_t(std::lround(1000.0 / binHz));
    double strongestSpurious = -400.0, spuriousHz = 0.0;
    // Bin 0 is left out, and 23 bins on each side of the tone are skipped as its main lobe.
    for (size_t k = 1; k < db.size(); ++k)
    {
        if (k + 24 > toneBin && k < toneBin + 24)
            continue; // the tone's own main lobe
        if (db[k] > strongestSpurious)
        {
            strongestSpurious = db[k];
            spuriousHz = double(k) * binHz;
        }
    }
    double power = 0.0;
    for (double x : samples)
        power += x * x;
    // Peak amplitude is the RMS times √2, and -6.02 dB means a peak of one half.
    const double toneLevel = 20.0 * std::log10(std::sqrt(2.0 * power / double(samples.size())));
    EXPECT_NEAR(toneLevel, -6.02, 0.05) << "the tone keeps its level";
    EXPECT_GT(db[toneBin], -7.0) << "and its place";
    EXPECT_LT(strongestSpurious, -100.0) << "at " << spuriousHz << " Hz";
}
