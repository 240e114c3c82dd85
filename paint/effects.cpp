/*
 * Runs one paint dab with the effect a paint names, and loads the images a bitmap paint stamps.
 * Each effect is a small rule class built per dab from a shared Rule base that holds the
 * foreground, background, dirtiness and Special A and B; dab_detail::runDab drives it through
 * colour(), grey() and, where a rule has one, begin(), whose false result means the dab should not
 * paint. dispatchDab orders the work: a fast path for the default effect, then a reset of
 * EffectState at a stroke's first dab, then either the clone branch or the bitmap checks. After
 * those come the base-layer refusal, advanceStrokeState, the undo record and finally runEffect.
 * EffectState carries what later dabs of the stroke read: the Spread sample, the Smudge centre,
 * the clone offset and the bitmap anchor.
 */
#include "paint/effects.h"

#include "paint/dab_engine.h"
#include "paint/value_noise.h"
#include "platform/home_dir.h"
#include "platform/image_library.h"

#include <algorithm>
#include <cmath>

namespace daub {

namespace {

using dab_detail::blendAlpha;
using dab_detail::blendColour;
using dab_detail::blendValue;
using dab_detail::blendWeight;
using dab_detail::DabSetup;
using dab_detail::paintColour;
using dab_detail::paintGrey;
using Plane = dab_detail::EffectPlane;
using dab_detail::Site;

using Bgr = std::array<std::uint8_t, 3>; // blue, green, red, as Colour layers store them

// Matches kSpecialMax, the top of the Special A and B sliders.
constexpr int kMaxParameter = 255;

// Paint records from files carry any value; every effect reads its parameters
// clamped into the sliders' range (0 kept, since several effects give it a meaning).
int parameter(std::int32_t value) { return std::clamp(value, 0, kMaxParameter); }
// The parameters an effect divides by or sizes squares with: 0 counts as 1.
int atLeastOne(std::int32_t value) { return std::max(parameter(value), 1); }

// Splits a packed colour word into blue, green, red, the order every Colour texel and Bgr in this
// file uses.
Bgr bgrOf(std::uint32_t word) { return {blueOf(word), greenOf(word), redOf(word)}; }
// Truncating integer mean, for example (10, 20, 31) gives 61 / 3 = 20.
int meanOf(const std::uint8_t* bgr) { return (bgr[0] + bgr[1] + bgr[2]) / 3; }
std::uint8_t meanOf(const Bgr& bgr) { return static_cast<std::uint8_t>(meanOf(bgr.data())); }

// Lighten toward 255 or darken toward 0 by k/256.
std::uint8_t lightened(int f, int k) { return static_cast<std::uint8_t>(f + (((256 - f) * k) >> 8)); }
// Worked values for f = 200, k = 64: darkened gives 200 - (12800 >> 8) = 150 and lightened gives
// 200 + ((56 x 64) >> 8) = 214. A k of 0 leaves f unchanged.
std::uint8_t darkened(int f, int k) { return static_cast<std::uint8_t>(f - ((f * k) >> 8)); }

// Whether v lies within tolerance T of b: b - (T x b >> 8) .. b + ((256 - b) x T >> 8).
bool withinTolerance(int v, int b, int tolerance)
{
    // Each side of the window scales with the room on that side. For b = 100 and T = 50 the window
    // is 100 - 19 = 81 up to 100 + 30 = 130. At T = 255 it reaches 1..255, so almost any value
    // matches.
    return v >= b - ((tolerance * b) >> 8) && v <= b + (((256 - b) * tolerance) >> 8);
}

// What every rule may read: the dab's foreground and paint values, the background,
// the paint's parameters and the dirtiness with its generator.
class Rule {
public:
    // paint may be null, and then both specials read as 0. Each effect copies this Rule, so the
    // references to the dab and to the random generator are shared, and every dirt draw advances
    // the one DabRandom the caller owns.
    Rule(const DabInput& dab, const Paint* paint, const EffectContext& context, DabRandom& random)
        : m_dab(dab), m_targets(dab.targets), m_fg{dab.targets.blue, dab.targets.green, dab.targets.red},
          m_bg(bgrOf(context.background)), m_random(random), m_dirtiness(parameter(dab.dirtiness)),
          m_a(paint ? paint->specialA : 0), m_b(paint ? paint->specialB : 0)
    {
    }

    // The default rule for an 8-bit map type: toward its paint value, varied by dirt.
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        // Rules without their own grey() inherit this one, so their 8-bit map types (Bump,
        // Shininess and so on) get plain default paint.
        paintGrey(c, a, paintValue(plane.type), site.w);
    }

protected:
    // With no dirt the target comes back unchanged and nothing is drawn from the generator, so
    // paints without dirt leave the random sequence where it was.
    Bgr dirtied(Bgr t)
    {
        if (m_dirtiness > 0)
            dab_detail::varyTarget(m_random, m_dirtiness, t.data(), 3);
        return t;
    }
    // Single-channel form of the same dirt, used for the 8-bit map types.
    std::uint8_t dirtied(std::uint8_t t)
    {
        if (m_dirtiness > 0)
            dab_detail::varyTarget(m_random, m_dirtiness, &t, 1);
        return t;
    }
    // The paint's grey target for the map type, with dirt applied. The rule reads it once per
    // call, so dirt varies texel by texel.
    std::uint8_t paintValue(MapType type) { return dirtied(dab_detail::greyTarget(m_targets, type)); }
    // The strength weakened by Amount (special A): e = (S + 1) x A >> 8.
    int weakenedStrength() const { return ((std::clamp(m_dab.strength, 0, 255) + 1) * parameter(m_a)) >> 8; }

    // Held by reference, so the DabInput must outlive the rule; runEffect builds the rules within
    // the call that receives it.
    const DabInput& m_dab;
    // A copy of the dab's per-map targets, read by greyTarget for 8-bit map types.
    DabTargets m_targets;
    // The foreground colour in blue, green, red order.
    Bgr m_fg;
    // The background colour from the context, also in blue, green, red order.
    Bgr m_bg;
    DabRandom& m_random;
    // Already clamped to 0..255, so varyTarget never sees a file's out-of-range dirtiness.
    int m_dirtiness;
    // Kept raw: each rule clamps Special A and B at the point of use with parameter() or
    // atLeastOne(), since some treat 0 differently.
    std::int32_t m_a;
    std::int32_t m_b;
};

// Darken and Lighten use this so that an empty Shininess or Opacity texel takes the paint value
// rather than a scaled copy of whatever an empty layer holds.
bool isShininessOrOpacity(MapType type) { return type == MapType::Shininess || type == MapType::Opacity; }

// ---- Rules that read the texel alone ---------------------------------------------------

class Darken : public Rule {
public:
    // m_e is the Amount-weakened strength. Strength 255 with Amount 128 gives (256 x 128) >> 8 =
    // 128.
    Darken(const Rule& rule) : Rule(rule), m_e(weakenedStrength()) {}
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // The weight w is used against a 16-bit shift. With w = 32768 a channel of 200 loses
        // (32768 x 200) >> 16 = 100 and becomes 100.
        const int w = site.m * m_e;
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<std::uint8_t>(c[i] - ((w * c[i]) >> 16));
        // Alpha rises through blendAlpha with the same weight that darkened the colour.
        a = blendAlpha(a, w);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        const int w = site.m * m_e;
        // An empty Shininess or Opacity texel is painted with the paint value; every other texel
        // is darkened in proportion.
        c = a == 0 && isShininessOrOpacity(plane.type) ? paintValue(plane.type)
                                                       : static_cast<std::uint8_t>(c - ((w * c) >> 16));
        a = blendAlpha(a, w);
    }

private:
    int m_e;
};

class Lighten : public Rule {
public:
    Lighten(const Rule& rule) : Rule(rule), m_e(weakenedStrength()) {}
    // Never-painted Colour texels stay as they are: lightening them would bring up
    // whatever value an empty layer holds.
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        if (a == 0)
            return;
        // With w = 32768 a channel of 100 gains (32768 x 155) >> 16 = 77 and becomes 177; 255
        // stays 255.
        const int w = site.m * m_e;
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<std::uint8_t>(c[i] + ((w * (255 - c[i])) >> 16));
        a = blendAlpha(a, w);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        const int w = site.m * m_e;
        // Same exception as Darken: empty Shininess and Opacity texels take the paint value.
        c = a == 0 && isShininessOrOpacity(plane.type) ? paintValue(plane.type)
                                                       : static_cast<std::uint8_t>(c + ((w * (255 - c)) >> 16));
        a = blendAlpha(a, w);
    }

private:
    int m_e;
};

class Desaturate : public Rule {
public:
    Desaturate(const Rule& rule) : Rule(rule), m_e(weakenedStrength()) {}
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // Empty texels are left alone, alpha included.
        if (a == 0)
            return;
        const int w = site.m * m_e;
        // Each channel moves toward the texel's own mean by w, so full weight turns (200, 100, 0)
        // into (100, 100, 100).
        const int g = meanOf(c);
        for (int i = 0; i < 3; ++i)
            c[i] = blendValue(c[i], g, w);
        a = blendAlpha(a, w);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        // A single channel has no saturation to remove, so grey planes paint toward the paint
        // value with the weakened weight instead.
        paintGrey(c, a, paintValue(plane.type), site.m * m_e);
    }

private:
    int m_e;
};

class Gradient : public Rule {
public:
    // Foreground to background over N dabs (the brush's count, or 255 when that is
    // unlimited); from dab 256 on the background.
    Gradient(const Rule& rule) : Rule(rule)
    {
        // A brush count of 0 or below is treated as 255 dabs.
        const int n = m_dab.brushDabCount > 0 ? m_dab.brushDabCount : 255;
        // A negative index counts as 0 and any index from 256 on as n. Worked example with n = 10,
        // dab 5, fg 0 and bg 200: 0 + 200 x 5 / 10 = 100. An index between n and 255 gives k / n
        // above 1, which carries the result past the background until the clamp to 0..255 stops
        // it.
        const int k = m_dab.dabIndex < 256 ? std::max(m_dab.dabIndex, 0) : n;
        for (int i = 0; i < 3; ++i)
            m_t[i] = static_cast<std::uint8_t>(
                std::clamp(m_fg[i] + static_cast<int>(static_cast<std::int64_t>(m_bg[i] - m_fg[i]) * k / n), 0, 255));
        // Grey planes get the mean of the gradient colour, with no dirt.
        m_grey = meanOf(m_t);
    }
    // The whole dab paints one flat colour; the gradient only advances from dab to dab.
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a) { paintColour(c, a, m_t.data(), site.w); }
    void grey(const Site& site, const Plane&, std::uint8_t& c, std::uint8_t& a) { paintGrey(c, a, m_grey, site.w); }

private:
    Bgr m_t{};
    std::uint8_t m_grey = 0;
};

class Multiply : public Rule {
public:
    Multiply(const Rule& rule) : Rule(rule) {}
    // Where the layer is still empty the colour beneath is multiplied, so a first
    // stroke darkens what shows; without a layer beneath it takes the foreground.
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        const int oldAlpha = a;
        // The source is the texel itself once painted, else the layer beneath, else none.
        const std::uint8_t* from = oldAlpha != 0 ? c : plane.hasBeneath() ? plane.beneathAt(site.x, site.y) : nullptr;
        if (from) {
            const Bgr b{from[0], from[1], from[2]};
            for (int i = 0; i < 3; ++i)
                c[i] = static_cast<std::uint8_t>(b[i] + ((((b[i] * m_fg[i]) >> 8) - b[i]) * site.w >> 16));
        } else {
            // With nothing to multiply, the foreground is written outright at any weight.
            c[0] = m_fg[0];
            c[1] = m_fg[1];
            c[2] = m_fg[2];
        }
        // oldAlpha is kept because the source choice above needs the alpha from before the paint.
        a = blendAlpha(oldAlpha, site.w);
    }
};

class Chiaroscuro : public Rule {
public:
    // Threshold is Special A, with 0 counting as 1.
    Chiaroscuro(const Rule& rule) : Rule(rule), m_threshold(atLeastOne(m_a)) {}
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        // Without a layer beneath the Colour texel is untouched; grey planes use the inherited
        // default rule.
        if (!plane.hasBeneath())
            return;
        // A beneath texel of (200, 100, 90) has mean 130, so with threshold 128 it takes the
        // foreground; at exactly the threshold it takes the background.
        const Bgr& t = meanOf(plane.beneathAt(site.x, site.y)) > m_threshold ? m_fg : m_bg;
        // The chosen colour replaces the texel outright; only the alpha is blended by the weight.
        c[0] = t[0];
        c[1] = t[1];
        c[2] = t[2];
        a = blendAlpha(a, site.w);
    }

private:
    int m_threshold;
};

class Inverse : public Rule {
public:
    Inverse(const Rule& rule) : Rule(rule) {}
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        // Needs a layer beneath; without one the texel is untouched.
        if (!plane.hasBeneath())
            return;
        const std::uint8_t* b = plane.beneathAt(site.x, site.y);
        // Writes the complement of the layer beneath, not of the texel itself, so repeated dabs
        // don't flip the colour back and forth.
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<std::uint8_t>(255 - b[i]);
        a = blendAlpha(a, site.w);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        if (!plane.hasBeneath())
            return;
        // Same complement for a single-channel layer beneath.
        c = static_cast<std::uint8_t>(255 - *plane.beneathAt(site.x, site.y));
        a = blendAlpha(a, site.w);
    }
};

class ReplacePaint : public Rule {
public:
    // The background mean serves as the match value for grey planes.
    ReplacePaint(const Rule& rule) : Rule(rule), m_threshold(atLeastOne(m_a)), m_bgMean(meanOf(m_bg)) {}
    void colour(const Site&, const Plane&, std::uint8_t* c, std::uint8_t&)
    {
        // Every channel must fall inside the tolerance window around the background's channel; one
        // miss leaves the texel untouched.
        for (int i = 0; i < 3; ++i)
            if (!withinTolerance(c[i], m_bg[i], m_threshold))
                return;
        // The match is recoloured with the foreground at the texel's luminance: a mean of 128 with
        // a foreground channel of 255 gives 127. Weight and alpha play no part.
        const int luminance = meanOf(c);
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<std::uint8_t>((luminance * m_fg[i]) >> 8);
    }
    void grey(const Site&, const Plane& plane, std::uint8_t& c, std::uint8_t&)
    {
        // A matching grey texel takes the raw grey target without dirt, again at full strength
        // whatever the weight.
        if (withinTolerance(c, m_bgMean, m_threshold))
            c = dab_detail::greyTarget(m_targets, plane.type);
    }

private:
    int m_threshold;
    int m_bgMean;
};

// Checkers (and Alpha Checkers, where the texel's own colour takes the background's
// squares): squares of Size texels, the background where both square indices have
// the same parity.
template <bool KeepExisting>
class Checkers : public Rule {
public:
    // Square size is Special A, with 0 counting as 1.
    Checkers(const Rule& rule) : Rule(rule), m_size(atLeastOne(m_a)) {}
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // Only the foreground squares get dirt.
        if (!backgroundSquare(site)) {
            const Bgr t = dirtied(m_fg);
            paintColour(c, a, t.data(), site.w);
        } else if (KeepExisting) {
            // Copied first, so that the target paintColour reads doesn't alias the texel it
            // writes.
            const Bgr t{c[0], c[1], c[2]};
            paintColour(c, a, t.data(), site.w);
        } else {
            paintColour(c, a, m_bg.data(), site.w);
        }
    }
    void grey(const Site& site, const Plane&, std::uint8_t& c, std::uint8_t& a)
    {
        // Background squares get the background mean without dirt; foreground squares get the
        // foreground mean with dirt.
        paintGrey(c, a, backgroundSquare(site) ? meanOf(m_bg) : dirtied(meanOf(m_fg)), site.w);
    }

private:
    // Uses the texel's own coordinate. With size 8, texel (10, 3) gives 1 + 0, which is odd, so it
    // is a foreground square; texel (3, 3) gives 0, a background square.
    bool backgroundSquare(const Site& site) const { return ((site.x / m_size + site.y / m_size) & 1) == 0; }
    int m_size;
};

class SelfMasking : public Rule {
public:
    // The tolerance is Special A, with 0 counting as 1.
    SelfMasking(const Rule& rule) : Rule(rule), m_tolerance(atLeastOne(m_a)), m_bgMean(meanOf(m_bg)) {}
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        // Without a layer beneath nothing is painted.
        if (!plane.hasBeneath())
            return;
        const std::uint8_t* b = plane.beneathAt(site.x, site.y);
        // All three channels beneath must match the background within tolerance, so paint only
        // lands where the lower layer shows the background colour.
        for (int i = 0; i < 3; ++i)
            if (!withinTolerance(b[i], m_bg[i], m_tolerance))
                return;
        // The matched texel takes the foreground with dirt, at the dab's weight.
        const Bgr t = dirtied(m_fg);
        paintColour(c, a, t.data(), site.w);
    }
    // An 8-bit map type masks itself by its own layer beneath against the
    // background's mean, as Replace Paint matches it.
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        // With no layer beneath, a grey plane is left untouched.
        if (plane.hasBeneath() && withinTolerance(*plane.beneathAt(site.x, site.y), m_bgMean, m_tolerance))
            Rule::grey(site, plane, c, a);
    }

private:
    int m_tolerance;
    int m_bgMean;
};

class Halo : public Rule {
public:
    Halo(const Rule& rule) : Rule(rule) {}
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // An empty texel takes the foreground outright.
        const int oldAlpha = a;
        for (int i = 0; i < 3; ++i)
            c[i] = oldAlpha == 0 ? m_fg[i] : static_cast<std::uint8_t>(m_bg[i] + (((m_fg[i] - m_bg[i]) * site.w) >> 16));
        a = blendAlpha(oldAlpha, site.w);
    }
};

// Randomise Luma and Rainbow: the default rule toward a foreground varied once per
// dab, lighter or darker by k/256. Randomise Luma moves the three channels by one k
// (the luminance changes, the hue stays); Rainbow draws a k per channel, so the hue
// wanders over the whole spectrum. A Variance of 0 from a file counts as 1: no
// variation.
template <bool PerChannel>
class RandomisedColour : public Rule {
public:
    // The variance is Special A with 0 counting as 1, so draws lie in 0..A - 1.
    RandomisedColour(const Rule& rule) : Rule(rule), m_variance(static_cast<std::uint32_t>(atLeastOne(m_a))) {}
    bool begin(const DabSetup&)
    {
        // A variance of 1 always draws 0, so the colour stays the foreground.
        const auto draw = [&] { return static_cast<int>(m_random.next() % m_variance); };
        int k = 0;
        bool lighten = false;
        // The order of draws differs: one k and then the direction for Randomise Luma, but the
        // direction and then three ks for Rainbow. Reordering them changes the colours a given
        // seed produces.
        if (PerChannel) {
            lighten = (m_random.next() & 1) != 0;
        } else {
            k = draw();
            lighten = (m_random.next() & 1) != 0;
        }
        for (int i = 0; i < 3; ++i) {
            if (PerChannel)
                k = draw();
            // With fg 100 and k 128, lightening gives 100 + ((156 x 128) >> 8) = 178 and darkening
            // gives 100 - 50 = 50.
            m_colour[i] = lighten ? lightened(m_fg[i], k) : darkened(m_fg[i], k);
        }
        // Always paints; the colour is fixed for every texel of this dab.
        return true;
    }
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // Dirt is added per texel on top of the per-dab colour.
        const Bgr t = dirtied(m_colour);
        paintColour(c, a, t.data(), site.w);
    }

private:
    std::uint32_t m_variance;
    Bgr m_colour{};
};

class Brushed : public Rule {
public:
    // m_grunge is Special A + 1, so k ranges over 0..A and A = 0 draws only 0, which gives no
    // drift.
    Brushed(const Rule& rule) : Rule(rule), m_walk(m_fg), m_grunge(static_cast<std::uint32_t>(parameter(m_a)) + 1) {}
    // The colour drifts by a random step at every texel, in the footprint's row
    // order, which draws the streaks along the rows.
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // Two draws per texel: a direction and a step. The walk is kept across the dab's texels
        // and starts again from the foreground with each new dab's rule.
        const bool lighten = (m_random.next() & 1) != 0;
        const int k = static_cast<int>(m_random.next() % m_grunge);
        for (int i = 0; i < 3; ++i)
            m_walk[i] = lighten ? lightened(m_walk[i], k) : darkened(m_walk[i], k);
        paintColour(c, a, m_walk.data(), site.w);
    }

private:
    Bgr m_walk;
    std::uint32_t m_grunge;
};

class Drybrush : public Rule {
public:
    // The Bump stack's first image is used only if imageFitsMap accepts it at 8 bits; otherwise
    // m_bump stays null.
    Drybrush(const Rule& rule, const Material& material) : Rule(rule)
    {
        const LayerStack& bump = material.stack(MapType::Bump);
        const CDIB* renderer = bump.layerCount >= 1 ? bump.images[0].get() : nullptr;
        if (renderer && imageFitsMap(renderer, material, 8))
            m_bump = renderer;
    }
    // Lightened where the shaded bump is high, darkened where it is low; a material
    // without a Bump map reads as flat (128).
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // For fg 200, h = 64 darkens by 64/256 to 150, while h = 200 lightens to 200 + ((56 x 200)
        // >> 8) = 243. The flat value 128 lightens to 228.
        const int h = m_bump ? m_bump->row(site.y)[site.x] : 128;
        // Grey planes use the inherited default rule.
        Bgr t{};
        for (int i = 0; i < 3; ++i)
            t[i] = h < 128 ? darkened(m_fg[i], h) : lightened(m_fg[i], h);
        paintColour(c, a, t.data(), site.w);
    }

private:
    const CDIB* m_bump = nullptr;
};

class AlphaMasked : public Rule {
public:
    AlphaMasked(const Rule& rule) : Rule(rule) {}
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // The texel's alpha is passed to the blend and never written, so the layer's coverage
        // stays as it was and paint follows the existing opacity.
        const Bgr t = dirtied(m_fg);
        blendColour(c, t.data(), a, site.w);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        // The same for grey planes: blendWeight combines the existing alpha with the dab weight,
        // and the alpha itself is kept.
        c = blendValue(c, paintValue(plane.type), blendWeight(a, site.w));
    }
};

template <bool Raise>
class AlphaOnly : public Rule {
public:
    // Changes only the alpha; the colour and grey values stay as they are.
    AlphaOnly(const Rule& rule) : Rule(rule) {}
    void colour(const Site& site, const Plane&, std::uint8_t*, std::uint8_t& a) { change(a, site.w); }
    void grey(const Site& site, const Plane&, std::uint8_t&, std::uint8_t& a) { change(a, site.w); }

private:
    static void change(std::uint8_t& a, int w)
    {
        // Lowering removes (a x w) >> 16: alpha 200 at w 32768 drops to 100.
        a = Raise ? blendAlpha(a, w) : static_cast<std::uint8_t>(a - ((a * w) >> 16));
    }
};

// Horizontal and Vertical Bands: bands of Size texels counted from the unclamped
// texel coordinate, the foreground on even bands.
template <bool Horizontal>
class Bands : public Rule {
public:
    // Band width is Special A, with 0 counting as 1.
    Bands(const Rule& rule) : Rule(rule), m_size(atLeastOne(m_a)) {}
    bool begin(const DabSetup& setup)
    {
        // The dab's centre is taken before clamping, so bands follow the stroke's unclamped
        // position.
        m_cx = setup.cx;
        m_cy = setup.cy;
        return true;
    }
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        // Background bands are painted without dirt, foreground bands with dirt.
        const Bgr t = foregroundBand(site) ? dirtied(m_fg) : m_bg;
        paintColour(c, a, t.data(), site.w);
    }
    void grey(const Site& site, const Plane&, std::uint8_t& c, std::uint8_t& a)
    {
        paintGrey(c, a, foregroundBand(site) ? dirtied(meanOf(m_fg)) : meanOf(m_bg), site.w);
    }

private:
    bool foregroundBand(const Site& site) const
    {
        // With size 4, a coordinate of 9 is band 2, which is even and takes the foreground; 5 is
        // band 1 and takes the background.
        const int coordinate = Horizontal ? m_cy + site.dy : m_cx + site.dx;
        return ((coordinate / m_size) & 1) == 0;
    }
    int m_size;
    int m_cx = 0;
    int m_cy = 0;
};

// Pointillist: one flat spot per dab of what lies beneath its centre.
class Pointillist : public Rule {
public:
    Pointillist(const Rule& rule) : Rule(rule) {}
    bool begin(const DabSetup& s)
    {
        // The centre may lie off the map, so it is clamped before it is read.
        const int cx = std::clamp(s.cx, 0, s.width - 1);
        const int cy = std::clamp(s.cy, 0, s.height - 1);
        // With no Colour plane, m_colour keeps its zero start.
        if (s.hasColour)
            m_colour = sample(s.effectColour(), cx, cy, m_fg);
        for (int g = 0; g < s.greyCount; ++g) {
            const Plane p = s.effectGrey(g);
            // Each grey plane falls back to the paint's grey target where nothing lies beneath.
            const std::uint8_t value = dab_detail::greyTarget(m_targets, p.type);
            // m_grey is indexed by map type, so colour() and grey() can look the value up without
            // knowing the plane's position in the setup.
            m_grey[index(p.type)] = sample(p, cx, cy, Bgr{value, value, value})[0];
        }
        return true;
    }
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a) { paintColour(c, a, m_colour.data(), site.w); }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        paintGrey(c, a, m_grey[index(plane.type)], site.w);
    }

private:
    static Bgr sample(const Plane& p, int x, int y, const Bgr& otherwise)
    {
        // No layer beneath, or a transparent texel there, gives the fallback colour.
        if (!p.hasBeneath() || p.beneathAlphaAt(x, y) == 0)
            return otherwise;
        const std::uint8_t* b = p.beneathAt(x, y);
        // A single-channel value is repeated into all three slots so callers can read element 0.
        return p.channels() == 3 ? Bgr{b[0], b[1], b[2]} : Bgr{b[0], b[0], b[0]};
    }
    Bgr m_colour{};
    std::array<std::uint8_t, kMapTypeCount> m_grey{};
};

// Spread: the values sampled at the stroke's first dab, varied by dirt.
class Spread : public Rule {
public:
    // Reads the sample that advanceStrokeState stored in state, so it must be taken before the
    // rule runs.
    Spread(const Rule& rule, const EffectState& state) : Rule(rule), m_state(state) {}
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        const Bgr t = dirtied(m_state.spreadColour);
        paintColour(c, a, t.data(), site.w);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        // Each map type gets its own sampled value, with dirt added per texel.
        paintGrey(c, a, dirtied(m_state.spreadGrey[index(plane.type)]), site.w);
    }

private:
    const EffectState& m_state;
};

// ---- Rules that read neighbours or noise ------------------------------------------------

class Blur : public Rule {
public:
    // m_e is the Amount-weakened strength, like Darken.
    Blur(const Rule& rule) : Rule(rule), m_e(weakenedStrength()) {}
    bool begin(const DabSetup& s)
    {
        // Map size is needed for the wrapping in forNeighbours.
        m_width = s.width;
        m_height = s.height;
        return true;
    }
    // The mean of the 3 x 3 neighbourhood, neighbours past an edge taken from the
    // opposite edge so that a tiling texture blurs across its seam.
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        // Four running sums: blue, green, red and alpha.
        int sums[4] = {};
        forNeighbours(site, [&](int x, int y) {
            const std::uint8_t* p = plane.valueAt(x, y);
            sums[0] += p[0];
            sums[1] += p[1];
            sums[2] += p[2];
            sums[3] += plane.alphaAt(x, y);
        });
        const int w = site.m * m_e;
        const int oldAlpha = a;
        // Integer mean of 9: sums of 900 give 100.
        const std::uint8_t t[3] = {static_cast<std::uint8_t>(sums[0] / 9), static_cast<std::uint8_t>(sums[1] / 9),
                                   static_cast<std::uint8_t>(sums[2] / 9)};
        blendColour(c, t, oldAlpha, w);
        // Alpha also moves toward the neighbourhood's mean alpha, so the edges of painted areas
        // soften as well.
        a = blendValue(oldAlpha, sums[3] / 9, w);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        int sum = 0;
        int alphaSum = 0;
        forNeighbours(site, [&](int x, int y) {
            sum += *plane.valueAt(x, y);
            alphaSum += plane.alphaAt(x, y);
        });
        const int w = site.m * m_e;
        const int oldAlpha = a;
        // The value's weight includes the texel's alpha, while the alpha moves by the plain
        // weight.
        c = blendValue(c, sum / 9, blendWeight(oldAlpha, w));
        a = blendValue(oldAlpha, alphaSum / 9, w);
    }

private:
    template <class F>
    void forNeighbours(const Site& site, F f) const
    {
        // Wraps one step past either edge: with width 64, x = 0 reads columns 63, 0 and 1. The
        // site must lie within 0..width - 1.
        const int xs[3] = {site.x == 0 ? m_width - 1 : site.x - 1, site.x, site.x == m_width - 1 ? 0 : site.x + 1};
        const int ys[3] = {site.y == 0 ? m_height - 1 : site.y - 1, site.y, site.y == m_height - 1 ? 0 : site.y + 1};
        for (int y : ys)
            for (int x : xs)
                f(x, y);
    }
    // The 1 defaults keep wrapping within a 1 x 1 map until begin() supplies the size.
    int m_e;
    int m_width = 1;
    int m_height = 1;
};

// Smudge: each texel moves toward the texel at the same offset from the previous
// dab's centre, so paint is dragged along the stroke.
class Smudge : public Rule {
public:
    // Unlike weakenedStrength, the weight here is never 0. Strength 255 with Amount 128 gives
    // ((256 x 128) >> 8) + 1 = 129, and Amount 0 counts as 1 and gives 2.
    Smudge(const Rule& rule, EffectState& state, int materialIndex)
        : Rule(rule), m_state(state), m_materialIndex(materialIndex),
          m_e(((std::clamp(m_dab.strength, 0, 255) + 1) * atLeastOne(m_a) >> 8) + 1)
    {
    }
    // A stroke's first dab, or the first on another material, only remembers where
    // it was: there is nothing yet to drag.
    bool begin(const DabSetup& s)
    {
        // A change of material also counts as a first dab, since the stored centre belongs to
        // another map.
        const bool first = m_dab.dabIndex == 1 || m_state.previousMaterial != m_materialIndex;
        // The old centre is kept for this dab before the state is overwritten with this dab's
        // centre, which the next dab will drag from.
        m_previous = m_state.previousCentre;
        m_state.previousMaterial = m_materialIndex;
        m_state.previousCentre = {s.cx, s.cy};
        // The map's last column and row, used to clamp the drag source.
        m_lastX = s.width - 1;
        m_lastY = s.height - 1;
        return !first;
    }
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        // The source is clamped, not wrapped as in Blur, so a drag past an edge repeats the edge
        // texel.
        const int sx = std::clamp(m_previous.x + site.dx, 0, m_lastX);
        const int sy = std::clamp(m_previous.y + site.dy, 0, m_lastY);
        // A transparent source gives the texel's own value, so dragging out of an empty area
        // doesn't smear the empty layer's contents.
        const std::uint8_t* from = plane.alphaAt(sx, sy) == 0 ? c : plane.valueAt(sx, sy);
        const Bgr t = dirtied(Bgr{from[0], from[1], from[2]});
        // Dirt is added to the dragged colour before it is painted.
        paintColour(c, a, t.data(), site.m * m_e);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        const int sx = std::clamp(m_previous.x + site.dx, 0, m_lastX);
        const int sy = std::clamp(m_previous.y + site.dy, 0, m_lastY);
        // The grey form of the same rule: a transparent source keeps the texel's own value.
        const std::uint8_t from = plane.alphaAt(sx, sy) == 0 ? c : *plane.valueAt(sx, sy);
        paintGrey(c, a, dirtied(from), site.m * m_e);
    }

private:
    EffectState& m_state;
    int m_materialIndex;
    int m_e;
    TexelPoint m_previous;
    int m_lastX = 0;
    int m_lastY = 0;
};

// The Marbled palette: the field's 16 steps of 256 map to these greys.
constexpr std::array<int, 17> kMarblePalette = {255, 180, 165, 170, 128, 120, 128, 160, 255,
                                                115, 118, 0,   70,  160, 180, 245, 255};

// A noise rule computes the field once per texel for all its map types.
class NoiseRule : public Rule {
public:
    // The field is seeded from Special A, Special B (both clamped) and the context's noise seed.
    NoiseRule(const Rule& rule, std::uint32_t seed) : Rule(rule), m_noise(parameter(m_a), parameter(m_b), seed) {}

protected:
    int field(const Site& site)
    {
        // A repeat call for the same texel returns the stored value. m_x starts at -1, so the
        // first call always computes.
        if (site.x != m_x || site.y != m_y) {
            m_x = site.x;
            m_y = site.y;
            m_t = m_noise.at(site.x, site.y);
        }
        return m_t;
    }

private:
    ValueNoise m_noise;
    int m_x = -1;
    int m_y = -1;
    int m_t = 0;
};

class Marbled : public NoiseRule {
public:
    using NoiseRule::NoiseRule;
    void colour(const Site& site, const Plane&, std::uint8_t* c, std::uint8_t& a)
    {
        const int t = field(site);
        // The field's high bits choose the palette step and the low 8 bits interpolate. For t =
        // 1408 the step is 5 and the fraction 128, giving 120 + ((8 x 128) >> 8) = 124.
        const int step = t >> 8;
        const int g = kMarblePalette[step] + (((kMarblePalette[step + 1] - kMarblePalette[step]) * (t & 255)) >> 8);
        Bgr target{};
        for (int i = 0; i < 3; ++i)
            target[i] = static_cast<std::uint8_t>(m_bg[i] - (((m_bg[i] - m_fg[i]) * (g + 1)) >> 8));
        target = dirtied(target);
        paintColour(c, a, target.data(), site.w);
    }
};

class CloudEffect : public NoiseRule {
public:
    using NoiseRule::NoiseRule;
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        // The density q scales the dab weight, so thin cloud paints faintly.
        const int q = density(site);
        const Bgr t = dirtied(m_fg);
        const int oldAlpha = a;
        blendColour(c, t.data(), oldAlpha, (q * site.w) >> 8);
        a = cloudAlpha(plane, oldAlpha, q, site.w);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        const int q = density(site);
        const int oldAlpha = a;
        c = blendValue(c, paintValue(plane.type), blendWeight(oldAlpha, (q * site.w) >> 8));
        a = cloudAlpha(plane, oldAlpha, q, site.w);
    }

private:
    // Sixteen field units per density step.
    int density(const Site& site) { return field(site) >> 4; }
    // The density caps the alpha on the layers above the base, so the cloud stays
    // see-through; the base layer has nothing beneath to show and turns opaque.
    static std::uint8_t cloudAlpha(const Plane& plane, int oldAlpha, int q, int w)
    {
        // Layer 1 is the base layer.
        if (plane.layer == 1)
            return 255;
        // Above the base, any existing alpha over q is lowered to q, so an opaque texel with q 100
        // ends at 100.
        return static_cast<std::uint8_t>(std::min<int>(blendAlpha(oldAlpha, (q * w) >> 8), q));
    }
};

// ---- Bitmap paint ------------------------------------------------------------------------

constexpr std::array<PaintImage, kMapTypeCount> kImageOfMapType = {
    PaintImage::Colour, PaintImage::Bump, PaintImage::Opacity, PaintImage::SelfIllum, PaintImage::Shininess};
// kImageOfMapType is indexed by MapType; the assert makes a reordered MapType a compile error
// rather than a silent mismatch.
static_assert(index(MapType::Colour) == 0 && index(MapType::Bump) == 1 && index(MapType::Opacity) == 2 &&
              index(MapType::SelfIllum) == 3 && index(MapType::Shininess) == 4);

// The images that may be the stamp's reference, in the order the first is chosen.
constexpr std::array<PaintImage, 5> kReferenceOrder = {PaintImage::Colour, PaintImage::Bump, PaintImage::SelfIllum,
                                                       PaintImage::Opacity, PaintImage::Shininess};

// Colour images are 24-bit; every other paint image is 8-bit.
int imageBits(PaintImage image) { return image == PaintImage::Colour ? 24 : 8; }

// A used image that is in memory with the depth its map type needs; null otherwise.
const CDIB* usableImage(const Paint& paint, PaintImage image)
{
    // An image must be used by the paint, created, at least 1 x 1, and of the depth its kind
    // needs.
    const CDIB* dib = paint.uses(image) ? paint.image(image) : nullptr;
    if (!dib || !dib->created() || dib->width() < 1 || dib->height() < 1 || dib->bitsPerPixel() != imageBits(image))
        return nullptr;
    return dib;
}

const CDIB* referenceImage(const Paint& paint)
{
    // Alpha is never a reference; with none of the five usable the result is null.
    for (PaintImage image : kReferenceOrder)
        if (const CDIB* dib = usableImage(paint, image))
            return dib;
    return nullptr;
}

// Wraps a truncated coordinate into 0..size - 1 (any finite value; others give 0).
int wrapInto(double coordinate, int size)
{
    // Two examples: -3.7 truncates to -3, and fmod with 64 gives -3, which becomes 61; 10.9 with
    // size 8 gives 2.
    if (!std::isfinite(coordinate))
        return 0;
    double t = std::fmod(std::trunc(coordinate), static_cast<double>(size));
    if (t < 0)
        t += size;
    // The clamp keeps the result inside 0..size - 1 even if the floating-point result lands on
    // size.
    return std::clamp(static_cast<int>(t), 0, size - 1);
}

class BitmapPaint : public Rule {
public:
    // Images and corner are looked up once per dab; the anchor is copied from the stroke state.
    BitmapPaint(const Rule& rule, const Paint& paint, const EffectContext& context, const EffectState& state)
        : Rule(rule), m_reference(referenceImage(paint)), m_alpha(usableImage(paint, PaintImage::Alpha)),
          m_colourImage(usableImage(paint, PaintImage::Colour)), m_fromCorner(paint.alphaFromCorner != 0),
          m_anchor(state.bitmapAnchor)
    {
        const float scale = context.bitmapPaintScale;
        // A scale of 2 gives k = 0.5, so texel 10 reads image column 5 and the image appears twice
        // as large. A non-positive or non-finite scale counts as 1.
        m_k = scale > 0.0f && std::isfinite(scale) ? 1.0f / scale : 1.0f;
        // A slot stays null when that map type's image isn't usable; dispatchDab clears paintsMap
        // for those map types.
        for (int t = 0; t < kMapTypeCount; ++t)
            m_images[t] = usableImage(paint, kImageOfMapType[t]);
        if (m_reference) {
            // All other images are read at positions scaled from the reference's size.
            m_width = m_reference->width();
            m_height = m_reference->height();
            // The colour key is read from the first pixel of row 0.
            const std::uint8_t* corner = (m_colourImage ? m_colourImage : m_reference)->row(0);
            if (m_reference == m_colourImage)
                m_corner = {corner[0], corner[1], corner[2]};
            else // an 8-bit reference matches the colour image's green byte
                m_corner[0] = m_colourImage ? corner[1] : corner[0];
        }
    }
    // With no reference image the dab paints nothing.
    bool begin(const DabSetup&) { return m_reference != nullptr; }
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        // Colour and grey for one texel share one Stamp computation.
        const Stamp& s = stamp(site);
        const std::uint8_t* p = pixel(m_images[index(plane.type)], s);
        // transparency scales the weight by n/256: 256 is full, an alpha-image value of 128 halves
        // it and 0 stops the paint.
        paintColour(c, a, p, (site.w * s.transparency) >> 8);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        const Stamp& s = stamp(site);
        paintGrey(c, a, *pixel(m_images[index(plane.type)], s), (site.w * s.transparency) >> 8);
    }

private:
    struct Stamp {
        // Start at -1 so the first texel always computes.
        int x = -1;
        int y = -1;
        int sx = 0;
        int sy = 0;
        int transparency = 256;
    };

    // Where in the reference image a texel reads: the image repeats across the map
    // from its anchor, scaled by 1 / scale, its rows running opposite to texel rows.
    const Stamp& stamp(const Site& site)
    {
        if (site.x == m_stamp.x && site.y == m_stamp.y)
            return m_stamp;
        m_stamp.x = site.x;
        m_stamp.y = site.y;
        const float fx = static_cast<float>(site.x) * m_k - static_cast<float>(m_anchor.x);
        // Rows run opposite: with height 64, k 1 and anchor y 0, texel row 0 reads image row 63.
        const float fy = static_cast<float>(m_height) - (static_cast<float>(site.y) * m_k - static_cast<float>(m_anchor.y)) - 1.0f;
        m_stamp.sx = wrapInto(fx, m_width);
        m_stamp.sy = wrapInto(fy, m_height);
        m_stamp.transparency = 256;
        if (m_alpha)
            m_stamp.transparency = *pixel(m_alpha, m_stamp);
        // With the corner key on, pixels that equal the key colour turn fully transparent.
        if (m_fromCorner && matchesCorner(pixel(m_reference, m_stamp)))
            m_stamp.transparency = 0;
        return m_stamp;
    }
    bool matchesCorner(const std::uint8_t* p) const
    {
        if (m_reference->bitsPerPixel() == 24)
            return p[0] == m_corner[0] && p[1] == m_corner[1] && p[2] == m_corner[2];
        return p[0] == m_corner[0];
    }
    // An image other than the reference is read at the same place scaled to its size.
    const std::uint8_t* pixel(const CDIB* image, const Stamp& s) const
    {
        // A reference 128 wide and an image 64 wide map sx 100 to 50.
        const auto x = static_cast<int>(static_cast<std::int64_t>(s.sx) * image->width() / m_width);
        const auto y = static_cast<int>(static_cast<std::int64_t>(s.sy) * image->height() / m_height);
        // Bytes per pixel come from the image's own depth: 3 for Colour, 1 otherwise.
        return image->row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(image->bitsPerPixel() / 8);
    }

    const CDIB* m_reference;
    const CDIB* m_alpha;
    const CDIB* m_colourImage;
    bool m_fromCorner;
    TexelPoint m_anchor;
    std::array<const CDIB*, kMapTypeCount> m_images{};
    float m_k = 1.0f;
    int m_width = 1;
    int m_height = 1;
    Bgr m_corner{};
    Stamp m_stamp;
};

// ---- Clone -------------------------------------------------------------------------------

class Clone : public Rule {
public:
    // Only map types whose current layer passes layerFits get a source; the rest stay null and are
    // skipped.
    Clone(const Rule& rule, const Material& source, const EffectState& state) : Rule(rule), m_offset(state.cloneOffset)
    {
        m_width = source.mapWidth;
        m_height = source.mapHeight;
        for (int t = 0; t < kMapTypeCount; ++t) {
            const auto type = static_cast<MapType>(t);
            const int k = source.currentLayer[t];
            if (!layerFits(source, type, k))
                continue;
            const LayerStack& stack = source.stack(type);
            // Layers above the base read their alpha image; layer 1 counts as fully opaque.
            m_sources[t] = {stack.images[k].get(), stack.alphas[k].get(), k > 1};
        }
    }
    void colour(const Site& site, const Plane& plane, std::uint8_t* c, std::uint8_t& a)
    {
        int q = 0;
        // A map type without a source leaves the texel untouched.
        const std::uint8_t* from = read(site, plane.type, q);
        if (!from)
            return;
        const Bgr t{from[0], from[1], from[2]};
        const int oldAlpha = a;
        blendColour(c, t.data(), oldAlpha, site.w);
        // alphaWith folds the source opacity q into the alpha the dab adds.
        a = alphaWith(oldAlpha, site.w, q);
    }
    void grey(const Site& site, const Plane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        int q = 0;
        const std::uint8_t* from = read(site, plane.type, q);
        if (!from)
            return;
        const int oldAlpha = a;
        c = blendValue(c, *from, blendWeight(oldAlpha, site.w));
        a = alphaWith(oldAlpha, site.w, q);
    }
    // Used by dispatchDab to narrow paintsMap to the map types a source exists for.
    bool hasSource(MapType type) const { return m_sources[index(type)].image != nullptr; }

private:
    struct Source {
        const CDIB* image = nullptr;
        const CDIB* alpha = nullptr;
        bool aboveBase = false; // the base layer is opaque wherever it is read
    };
    // The source texel at the stroke's offset, wrapped into the source map; q is its
    // opacity.
    const std::uint8_t* read(const Site& site, MapType type, int& q) const
    {
        const Source& s = m_sources[index(type)];
        if (!s.image)
            return nullptr;
        // The stroke's offset is subtracted and wrapped: width 64, x 5 and offset 10 read column
        // 59.
        const int x = wrapInto(static_cast<double>(site.x) - m_offset.x, m_width);
        const int y = wrapInto(static_cast<double>(site.y) - m_offset.y, m_height);
        // q is the source texel's opacity: its alpha-image value, or 255 on a base layer.
        q = s.aboveBase ? s.alpha->row(y)[x] : 255;
        // Three bytes per texel for Colour, one otherwise.
        return s.image->row(y) + static_cast<std::size_t>(x) * (type == MapType::Colour ? 3 : 1);
    }
    static std::uint8_t alphaWith(int oldAlpha, int w, int q)
    {
        // Alpha gains the unpainted share times w and then times q: from 0 at full weight and q
        // 128 it rises to (255 x 128) >> 8 = 127.
        return static_cast<std::uint8_t>(oldAlpha + (((((255 - oldAlpha) * w) >> 16) * q) >> 8));
    }

    TexelPoint m_offset;
    int m_width = 1;
    int m_height = 1;
    std::array<Source, kMapTypeCount> m_sources{};
};

// ---- The dispatcher ------------------------------------------------------------------------

template <class Effect>
DabResult run(Material& material, const DabInput& dab, Effect effect)
{
    // The rule is passed by value, so its per-dab state (walks, caches) starts fresh for each dab.
    return dab_detail::runDab(material, dab, effect);
}

// Merges the painted regions of two dabs run on the same texels.
DabResult united(const DabResult& a, const DabResult& b)
{
    // A result that didn't paint adds nothing, so the other is returned whole.
    if (!a.painted)
        return b;
    if (!b.painted)
        return a;
    // Texel bounds and UV ranges take the outer extent; other fields come from a.
    DabResult r = a;
    r.texels = {std::min(a.texels.x0, b.texels.x0), std::max(a.texels.x1, b.texels.x1),
                std::min(a.texels.y0, b.texels.y0), std::max(a.texels.y1, b.texels.y1)};
    r.ua = std::min(a.ua, b.ua);
    r.ub = std::max(a.ub, b.ub);
    r.va = std::min(a.va, b.va);
    r.vb = std::max(a.vb, b.vb);
    return r;
}

// The value of a map type's current layer at a texel; false when it has none.
bool currentValue(const Material& m, MapType type, TexelPoint p, std::uint8_t* out)
{
    // layerFits guards both the layer index and the image's presence before the texel is read.
    const int k = m.currentLayer[index(type)];
    if (!layerFits(m, type, k))
        return false;
    const std::uint8_t* v = m.stack(type).images[k]->row(p.y) + static_cast<std::size_t>(p.x) * layerChannels(type);
    // Copies three bytes for Colour and one otherwise; out must have room for that many.
    std::copy_n(v, layerChannels(type), out);
    return true;
}

// The colour of the Colour layer beneath the current one at a texel; false when
// there is no such layer.
bool colourBeneath(const Material& m, TexelPoint p, Bgr& out)
{
    // Reads the layer one below the current one; layerFits decides whether that index is usable.
    const int k = m.currentLayer[index(MapType::Colour)] - 1;
    if (!layerFits(m, MapType::Colour, k))
        return false;
    const std::uint8_t* v = m.stack(MapType::Colour).images[k]->row(p.y) + static_cast<std::size_t>(p.x) * 3;
    out = {v[0], v[1], v[2]};
    return true;
}

// The stroke state that the first dab (or, for Drybrush, every dab) sets up.
void advanceStrokeState(EffectId effect, const Material& material, const DabInput& dab, const Paint* paint,
                        EffectState& state)
{
    // A map with no texels has no centre to sample.
    if (material.mapWidth < 1 || material.mapHeight < 1)
        return;
    // The centre is read, so it is kept inside the map as the footprint's texels are.
    TexelPoint centre = dabCentre(material, dab.u, dab.v);
    // Keeps the sampled texel inside the map.
    centre = {std::clamp(centre.x, 0, material.mapWidth - 1), std::clamp(centre.y, 0, material.mapHeight - 1)};
    const Bgr fg{dab.targets.blue, dab.targets.green, dab.targets.red};
    switch (effect) {
    case EffectId::Spread:
        // Also samples when spreadSampled is still false, which covers a stroke whose first dab
        // returned early from dispatchDab.
        if (dab.dabIndex == 1 || !state.spreadSampled) {
            state.spreadSampled = true;
            // Where the current Colour layer is missing the foreground stands in, and each grey
            // map type falls back to its grey target.
            if (!currentValue(material, MapType::Colour, centre, state.spreadColour.data()))
                state.spreadColour = fg;
            for (MapType type : kPaintingOrder) {
                if (type == MapType::Colour)
                    continue;
                std::uint8_t& v = state.spreadGrey[index(type)];
                if (!currentValue(material, type, centre, &v))
                    v = dab_detail::greyTarget(dab.targets, type);
            }
        }
        break;
    case EffectId::Drybrush:
        if (dab.dabIndex == 1) {
            // Each stroke starts its running colour at the foreground.
            state.runningColour = fg;
        } else if (paint && paint->wetness != 0) {
            Bgr beneath{};
            // With wetness, the colour moves 1/8 of the way toward the colour beneath each dab:
            // 200 toward 120 becomes 200 + (-80 >> 3) = 190.
            if (colourBeneath(material, centre, beneath))
                for (int i = 0; i < 3; ++i)
                    state.runningColour[i] = static_cast<std::uint8_t>(
                        state.runningColour[i] + ((beneath[i] - state.runningColour[i]) >> 3));
        }
        break;
    case EffectId::BitmapPaint:
        if (dab.dabIndex == 1 || !state.anchored) {
            if (const CDIB* reference = paint ? referenceImage(*paint) : nullptr) {
                state.anchored = true;
                // Centres the image under the first dab that finds a reference: centre (100, 50)
                // with a 64 x 32 reference anchors at (68, 34).
                state.bitmapAnchor = {centre.x - reference->width() / 2, centre.y - reference->height() / 2};
            }
        }
        break;
    default: break;
    }
}

// The clone source's material when it can be cloned from: picked, still in the
// scene and with maps.
const Material* cloneSourceMaterial(const EffectContext& context)
{
    // No pick, an index outside the scene's materials, or a map with no texels all mean there is
    // nothing to clone.
    if (!context.clone.source)
        return nullptr;
    const int i = context.clone.source->materialIndex;
    if (i < 0 || static_cast<std::size_t>(i) >= context.materials.size())
        return nullptr;
    const Material& m = context.materials[static_cast<std::size_t>(i)];
    if (m.mapWidth < 1 || m.mapHeight < 1)
        return nullptr;
    return &m;
}

// Refuses only effects whose catalogue row says they need a layer beneath.
std::optional<std::string_view> baseLayerRefusalFor(EffectId effect, const Material& material, const DabInput& dab)
{
    const EffectInfo* info = findEffect(static_cast<std::int32_t>(effect));
    if (!info || !info->needsLayerBeneath)
        return std::nullopt;
    // Layer indices count from 1 at the base.
    constexpr int kBaseLayer = 1;
    // The first map type in painting order that the dab paints and whose current layer is the base
    // gives the message.
    for (MapType type : kPaintingOrder)
        if (dab.paintsMap[index(type)] && material.currentLayer[index(type)] == kBaseLayer)
            return baseLayerRefusal(effect, type);
    return std::nullopt;
}

DabResult runEffect(EffectId effect, Material& material, int materialIndex, const DabInput& dab, const Paint* paint,
                    const EffectContext& context, EffectState& state, DabRandom& random)
{
    // Built once and copied into whichever rule the switch picks.
    const Rule rule(dab, paint, context, random);
    switch (effect) {
    // The default effect skips the rule machinery and uses its own dab loop.
    case EffectId::Default: return applyDefaultDab(material, dab, random);
    case EffectId::Darken: return run(material, dab, Darken(rule));
    case EffectId::Lighten: return run(material, dab, Lighten(rule));
    case EffectId::Desaturate: return run(material, dab, Desaturate(rule));
    case EffectId::Gradient: return run(material, dab, Gradient(rule));
    case EffectId::Multiply: return run(material, dab, Multiply(rule));
    case EffectId::Pointillist: return run(material, dab, Pointillist(rule));
    case EffectId::Chiaroscuro: return run(material, dab, Chiaroscuro(rule));
    case EffectId::Inverse: return run(material, dab, Inverse(rule));
    case EffectId::ReplacePaint: return run(material, dab, ReplacePaint(rule));
    case EffectId::Checkers: return run(material, dab, Checkers<false>(rule));
    case EffectId::AlphaCheckers: return run(material, dab, Checkers<true>(rule));
    case EffectId::Blur: return run(material, dab, Blur(rule));
    case EffectId::SelfMasking: return run(material, dab, SelfMasking(rule));
    case EffectId::Brushed: return run(material, dab, Brushed(rule));
    case EffectId::Halo: return run(material, dab, Halo(rule));
    case EffectId::RandomiseLuma: return run(material, dab, RandomisedColour<false>(rule));
    case EffectId::Drybrush: return run(material, dab, Drybrush(rule, material));
    case EffectId::AlphaMasked: return run(material, dab, AlphaMasked(rule));
    case EffectId::AlphaIntensify: return run(material, dab, AlphaOnly<true>(rule));
    case EffectId::AlphaRemover: return run(material, dab, AlphaOnly<false>(rule));
    case EffectId::Rainbow: return run(material, dab, RandomisedColour<true>(rule));
    case EffectId::HorizontalBands: return run(material, dab, Bands<true>(rule));
    case EffectId::VerticalBands: return run(material, dab, Bands<false>(rule));
    case EffectId::Spread: return run(material, dab, Spread(rule, state));
    case EffectId::Smudge: return run(material, dab, Smudge(rule, state, materialIndex));
    case EffectId::SmudgeAndPaint: {
        // The paint goes down first, so the smudge drags the freshly painted texels. On a stroke's
        // first dab Smudge's begin returns false, so only the paint lands.
        const DabResult painted = applyDefaultDab(material, dab, random);
        return united(painted, run(material, dab, Smudge(rule, state, materialIndex)));
    }
    case EffectId::Marbled: return run(material, dab, Marbled(rule, context.noiseSeed));
    case EffectId::CloudEffect: return run(material, dab, CloudEffect(rule, context.noiseSeed));
    case EffectId::BitmapPaint:
        // Without a paint a bitmap dab paints nothing; dispatchDab refuses that case earlier.
        return paint ? run(material, dab, BitmapPaint(rule, *paint, context, state)) : DabResult{};
    }
    // Reached only for values outside the listed enumerators.
    return applyDefaultDab(material, dab, random);
}

} // namespace

DispatchResult dispatchDab(Material& material, int materialIndex, const DabInput& dab, const EffectContext& context,
                           EffectState& state, DabRandom& random, UndoBuffer* undo)
{
    const Paint* paint = context.paint;
    // No paint counts as id 0, which takes the default effect.
    const std::int32_t id = paint ? paint->effectId : 0;
    // The fast path returns before the state reset, so EffectState is left as it was.
    if ((id == 0 || id == static_cast<std::int32_t>(EffectId::Default)) && !context.clone.active) {
        // The common case goes straight to the default dab's own fast loop; it keeps
        // no stroke state.
        if (undo)
            recordDab(*undo, material, materialIndex, dab);
        return {applyDefaultDab(material, dab, random), std::nullopt, EffectId::Default};
    }
    // A stroke's first dab clears every piece of stroke state.
    if (dab.dabIndex == 1)
        state = EffectState{};
    DispatchResult result;
    result.effect = dispatchedEffect(id);
    // Cloning replaces every effect except bitmap paint.
    const bool cloning = context.clone.active && result.effect != EffectId::BitmapPaint;

    // A copy, so the narrowing of paintsMap below never touches the caller's dab.
    DabInput d = dab;
    if (cloning) {
        const Material* source = cloneSourceMaterial(context);
        // No usable source gives the refusal without painting.
        if (!source) {
            result.refusal = kNoCloneSourceText;
            return result;
        }
        // The clone's Rule is built on d, whose paintsMap is narrowed next.
        const Rule rule(d, paint, context, random);
        // The offset is fixed once per stroke: centre (100, 40) and pick (30, 10) give (70, 30),
        // so texel (100, 40) reads source texel (30, 10).
        if (dab.dabIndex == 1 || !state.cloneOffsetSet) {
            const TexelPoint centre = dabCentre(material, dab.u, dab.v);
            const TexelPoint from = dabCentre(*source, context.clone.source->u, context.clone.source->v);
            state.cloneOffsetSet = true;
            state.cloneOffset = {centre.x - from.x, centre.y - from.y};
        }
        const Clone clone(rule, *source, state);
        // Only map types that are both chosen for cloning and have a source are painted.
        for (int t = 0; t < kMapTypeCount; ++t)
            d.paintsMap[t] = context.clone.mapTypes[t] && clone.hasSource(static_cast<MapType>(t));
        // The undo record gets the narrowed dab, the same one that runs.
        if (undo)
            recordDab(*undo, material, materialIndex, d);
        // The clone path skips the base-layer refusal and advanceStrokeState.
        result.dab = run(material, d, clone);
        return result;
    }

    if (result.effect == EffectId::BitmapPaint) {
        // A bitmap effect without a paint record reports its images as not loaded.
        if (!paint) {
            result.refusal = kBitmapPaintNotLoadedText;
            return result;
        }
        if (auto refusal = bitmapPaintRefusal(*paint)) {
            result.refusal = refusal;
            return result;
        }
        // A map type is stamped only if its image is usable.
        for (int t = 0; t < kMapTypeCount; ++t)
            d.paintsMap[t] = d.paintsMap[t] && usableImage(*paint, kImageOfMapType[t]) != nullptr;
        // Images that are flagged but not in memory, or of the wrong depth, count as
        // missing, and with none left there is nothing to stamp.
        if (!referenceImage(*paint)) {
            // With no reference there is nothing to stamp from, whatever the flags said.
            result.refusal = kBitmapPaintNoImageText;
            return result;
        }
    }

    // Uses the narrowed d, so a map type that won't be stamped can't cause a refusal.
    if (auto refusal = baseLayerRefusalFor(result.effect, material, d)) {
        result.refusal = refusal;
        return result;
    }
    // Advanced only after every refusal has passed, and before undo and painting, so rules read
    // this dab's state.
    advanceStrokeState(result.effect, material, d, paint, state);
    if (undo)
        recordDab(*undo, material, materialIndex, d);
    // The narrowed dab is what runs.
    result.dab = runEffect(result.effect, material, materialIndex, d, paint, context, state, random);
    return result;
}

// ---- Loading a bitmap paint's images -------------------------------------------------------

namespace {

// Paths written on Windows name directories with backslashes. A relative path that
// names nothing here is looked for in the program's home directory, where the data
// files and the starter set's images live.
std::filesystem::path paintImagePath(std::string path)
{
    // Every backslash becomes a separator.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::filesystem::path given(path);
    std::error_code ec;
    // The error_code forms don't throw; an error reads as not existing.
    if (given.is_relative() && !std::filesystem::exists(given, ec)) {
        std::filesystem::path inHome = platform::programHomeDirectory() / given;
        if (std::filesystem::exists(inHome, ec))
            return inHome;
    }
    // When neither place has the file, the path is returned as given and the load then fails.
    return given;
}

std::unique_ptr<CDIB> loadPaintImage(const std::string& path, PaintImage which, const ImageLibrary& library)
{
    // An empty path is a failed load.
    if (path.empty())
        return nullptr;
    // Colour images load as colour planes and the rest as grey.
    auto plane = library.loadPlaneFile(paintImagePath(path), which == PaintImage::Colour ? PlaneKind::Colour : PlaneKind::Grey);
    // A depth other than the one the image kind needs counts as a failure.
    if (!plane || plane.value().bitsPerPixel() != imageBits(which))
        return nullptr;
    // The plane is moved out of the result into the new image.
    return std::make_unique<CDIB>(plane.take());
}

const std::string& pathOf(const Paint& paint, PaintImage image)
{
    switch (image) {
    case PaintImage::Colour: return paint.colourPath;
    case PaintImage::Bump: return paint.bumpPath;
    case PaintImage::SelfIllum: return paint.selfIllumPath;
    case PaintImage::Opacity: return paint.opacityPath;
    case PaintImage::Shininess: return paint.shininessPath;
    // Alpha, like any value outside the five map images, falls through to the alpha path.
    case PaintImage::Alpha: break;
    }
    return paint.alphaPath;
}

} // namespace

bool loadBitmapPaintImages(Paint& paint, const ImageLibrary& library, std::string* failedPath)
{
    // Once loaded, the paint is not reloaded until imagesLoaded is cleared.
    if (paint.imagesLoaded)
        return true;
    // Starts from no images, so a failure below leaves none half-loaded on the paint.
    paint.unloadImages();
    std::array<std::unique_ptr<CDIB>, kPaintImageCount> images;
    for (int i = 0; i < kPaintImageCount; ++i) {
        const auto which = static_cast<PaintImage>(i);
        // Images the paint doesn't use stay null.
        if (!paint.uses(which))
            continue;
        images[i] = loadPaintImage(pathOf(paint, which), which, library);
        // The first failure stops the load: failedPath gets that image's path and imagesLoaded
        // stays unset, so a later call tries again.
        if (!images[i]) {
            if (failedPath)
                *failedPath = pathOf(paint, which);
            return false;
        }
    }
    // All images are installed together, only after every used one has loaded.
    paint.images = std::move(images);
    paint.imagesLoaded = 1;
    return true;
}

} // namespace daub
