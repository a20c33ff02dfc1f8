#include "geometry/portable_math.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace qx::portable {

namespace {

// A double-double: the unevaluated sum hi + lo with |lo| <= half an ulp of hi (106 bits).
struct DD {
    double hi;
    double lo;
};

DD quickTwoSum(double a, double b) noexcept {  // |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}

DD twoSum(double a, double b) noexcept {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Veltkamp's split and Dekker's exact product: a * b == hi + lo, without a fused multiply-add,
// so the same on every processor. Valid for |a|, |b| well below 2^996.
void split(double a, double& hi, double& lo) noexcept {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

DD twoProd(double a, double b) noexcept {
    const double p = a * b;
    double ah = 0.0, al = 0.0, bh = 0.0, bl = 0.0;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD add(DD a, DD b) noexcept {
    DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}

DD neg(DD a) noexcept { return {-a.hi, -a.lo}; }

DD mul(DD a, DD b) noexcept {
    DD p = twoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

DD mul(DD a, double b) noexcept {
    DD p = twoProd(a.hi, b);
    p.lo += a.lo * b;
    return quickTwoSum(p.hi, p.lo);
}

DD div(DD a, DD b) noexcept {
    const double q1 = a.hi / b.hi;
    DD r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = add(r, neg(mul(b, q2)));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), DD{q3, 0.0});
}

DD sqrtDD(double a) noexcept {  // a >= 0
    if (a == 0.0) return {0.0, 0.0};
    const double q = std::sqrt(a);  // correctly rounded by IEEE-754
    const DD r = add(DD{a, 0.0}, neg(twoProd(q, q)));
    return quickTwoSum(q, r.hi / (2.0 * q));
}

// pi/2 in four parts (212 bits), pi/2 and pi as double-doubles.
constexpr double kPiOver2[4] = {1.5707963267948966, 6.123233995736766e-17, -1.4973849048591698e-33,
                                5.562271104316826e-50};
constexpr DD kHalfPi{1.5707963267948966, 6.123233995736766e-17};
constexpr DD kPi{3.141592653589793, 1.2246467991473532e-16};
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kTwoPi = 6.283185307179586;

// Taylor coefficients (-1)^k / (2k+1)! and (-1)^k / (2k)!, k = 0..14: enough for 2^-104 on
// |r| <= pi/4.
constexpr std::array<DD, 15> kSinTerms{{
    {1.0, 0.0},
    {-0.16666666666666666, -9.25185853854297e-18},
    {0.008333333333333333, 1.1564823173178714e-19},
    {-0.0001984126984126984, -1.7209558293420705e-22},
    {2.7557319223985893e-06, -1.858393274046472e-22},
    {-2.505210838544172e-08, 1.448814070935912e-24},
    {1.6059043836821613e-10, 1.2585294588752098e-26},
    {-7.647163731819816e-13, -7.03872877733453e-30},
    {2.8114572543455206e-15, 1.6508842730861433e-31},
    {-8.22063524662433e-18, -2.2141894119604265e-34},
    {1.9572941063391263e-20, -1.3643503830087908e-36},
    {-3.868170170630684e-23, 8.843177655482344e-40},
    {6.446950284384474e-26, -1.9330404233703465e-42},
    {-9.183689863795546e-29, -1.4303150396787322e-45},
    {1.1309962886447716e-31, 1.0498015412959506e-47},
}};
constexpr std::array<DD, 15> kCosTerms{{
    {1.0, 0.0},
    {-0.5, 0.0},
    {0.041666666666666664, 2.3129646346357427e-18},
    {-0.001388888888888889, 5.300543954373577e-20},
    {2.48015873015873e-05, 2.1511947866775882e-23},
    {-2.755731922398589e-07, -2.3767714622250297e-23},
    {2.08767569878681e-09, -1.20734505911326e-25},
    {-1.1470745597729725e-11, -2.0655512752830745e-28},
    {4.779477332387385e-14, 4.399205485834081e-31},
    {-1.5619206968586225e-16, -1.1910679660273754e-32},
    {4.110317623312165e-19, 1.4412973378659527e-36},
    {-8.896791392450574e-22, 7.911402614872376e-38},
    {1.6117375710961184e-24, -3.6846573564509766e-41},
    {-2.4795962632247976e-27, 1.2953730964765229e-43},
    {3.279889237069838e-30, 1.5117542744029879e-46},
}};

DD series(const std::array<DD, 15>& terms, DD r2) noexcept {
    DD s = terms.back();
    for (std::size_t i = terms.size() - 1; i-- > 0;) s = add(mul(s, r2), terms[i]);
    return s;
}

DD sinKernel(DD r) noexcept { return mul(series(kSinTerms, mul(r, r)), r); }
DD cosKernel(DD r) noexcept { return series(kCosTerms, mul(r, r)); }

// x = k * pi/2 + r with |r| <= about pi/4; the quadrant is k mod 4.
DD reduce(double x, int& quadrant) noexcept {
    if (std::fabs(x) <= 0.78539816339744828) {
        quadrant = 0;
        return {x, 0.0};
    }
    if (std::fabs(x) > 4.0e15) {
        // No use for angles this large (the double spacing exceeds a turn) other than giving the
        // same answer everywhere: fold them with the rounded full turn, exactly, by fmod.
        x = std::fmod(x, kTwoPi);
    }
    const double k = std::nearbyint(x * kTwoOverPi);  // |k| < 2^52: k * pi/2 parts are exact
    const DD p0 = twoProd(k, kPiOver2[0]);
    DD r{x - p0.hi, 0.0};  // exact: x and p0.hi are within a factor 2 of each other
    r = add(r, DD{-p0.lo, 0.0});
    r = add(r, neg(twoProd(k, kPiOver2[1])));
    r = add(r, neg(twoProd(k, kPiOver2[2])));
    r = add(r, DD{-k * kPiOver2[3], 0.0});
    double q = std::fmod(k, 4.0);  // exact
    if (q < 0) q += 4.0;
    quadrant = static_cast<int>(q);
    return r;
}

}  // namespace

double sin(double x) noexcept {
    if (!std::isfinite(x)) return x - x;  // NaN
    if (std::fabs(x) < 1.0e-9) return x;  // sin x = x - x^3/6 rounds to x
    int quadrant = 0;
    const DD r = reduce(x, quadrant);
    switch (quadrant) {
        case 0: return sinKernel(r).hi;
        case 1: return cosKernel(r).hi;
        case 2: return -sinKernel(r).hi;
        default: return -cosKernel(r).hi;
    }
}

double cos(double x) noexcept {
    if (!std::isfinite(x)) return x - x;
    if (std::fabs(x) < 1.0e-9) return 1.0;  // 1 - x^2/2 rounds to 1
    int quadrant = 0;
    const DD r = reduce(x, quadrant);
    switch (quadrant) {
        case 0: return cosKernel(r).hi;
        case 1: return -sinKernel(r).hi;
        case 2: return -cosKernel(r).hi;
        default: return sinKernel(r).hi;
    }
}

namespace {

// asin of a double-double s with |s| <= 0.71, by Newton's method on sin from a short series.
DD asinDD(DD s) noexcept {
    const double a = s.hi;
    const double a2 = a * a;
    DD y{a * (1.0 + a2 * (1.0 / 6.0 + a2 * (3.0 / 40.0 + a2 * (15.0 / 336.0 + a2 * (105.0 / 3456.0))))), 0.0};
    // Each step doubles the correct bits: 1e-4 at worst to start, below 2^-104 after four.
    for (int step = 0; step < 4; ++step) {
        const DD f = add(sinKernel(y), neg(s));
        y = add(y, neg(div(f, cosKernel(y))));
    }
    return y;
}

}  // namespace

double acos(double x) noexcept {
    if (std::isnan(x)) return x;
    if (x > 1.0 || x < -1.0) return (x - x) / (x - x);  // NaN
    if (x == 1.0) return 0.0;
    if (x == -1.0) return kPi.hi;
    if (std::fabs(x) <= 0.5) return add(kHalfPi, neg(asinDD(DD{x, 0.0}))).hi;
    // Near +-1 the half-angle form keeps full precision: acos x = 2 asin(sqrt((1 - x) / 2)).
    const double t = x > 0 ? (1.0 - x) * 0.5 : (1.0 + x) * 0.5;  // exact
    const DD y = mul(asinDD(sqrtDD(t)), 2.0);
    return x > 0 ? y.hi : add(kPi, neg(y)).hi;
}

namespace {

constexpr DD kLn2{0.6931471805599453, 2.3190468138462996e-17};
constexpr double kLn2Parts[3] = {0.6931471805599453, 2.3190468138462996e-17, 5.707708438416212e-34};
constexpr double kOneOverLn2 = 1.4426950408889634;

// log of a finite a > 0: a = m 2^e with m in [sqrt(1/2), sqrt(2)), and
// log m = 2 atanh t = 2 (t + t^3/3 + t^5/5 + ...) with t = (m - 1) / (m + 1), |t| <= 0.172.
DD logDD(double a) noexcept {
    int e = 0;
    double m = std::frexp(a, &e);  // exact, m in [0.5, 1)
    if (m < 0.70710678118654752) {
        m *= 2.0;  // exact
        --e;
    }
    const DD t = div(DD{m - 1.0, 0.0}, twoSum(m, 1.0));  // m - 1 is exact
    const DD t2 = mul(t, t);
    DD sum{0.0, 0.0};
    for (int n = 45; n >= 1; n -= 2) sum = add(mul(sum, t2), div(DD{1.0, 0.0}, DD{static_cast<double>(n), 0.0}));
    const DD logM = mul(mul(sum, t), 2.0);
    return add(mul(kLn2, static_cast<double>(e)), logM);
}

// exp of a double-double v with |v.hi| <= 750: v = k ln2 + r, e^r = (e^(r/256))^256 with the
// Taylor series of e^s - 1 and the squaring kept in the form e^2s - 1 = 2(e^s - 1) + (e^s - 1)^2.
double expDD(DD v) noexcept {
    const double k = std::nearbyint(v.hi * kOneOverLn2);
    DD r = add(v, neg(twoProd(k, kLn2Parts[0])));
    r = add(r, neg(twoProd(k, kLn2Parts[1])));
    r = add(r, DD{-k * kLn2Parts[2], 0.0});
    const DD s{r.hi / 256.0, r.lo / 256.0};  // exact
    DD term = s;
    DD em1 = s;
    for (int n = 2; n <= 13; ++n) {
        term = div(mul(term, s), DD{static_cast<double>(n), 0.0});
        em1 = add(em1, term);
    }
    for (int i = 0; i < 8; ++i) em1 = add(mul(em1, 2.0), mul(em1, em1));
    const DD result = add(DD{1.0, 0.0}, em1);
    // Scaling by 2^k is exact unless the result is subnormal; there it rounds the same way on
    // every platform.
    const int ki = static_cast<int>(k);
    if (ki > 1000) return std::ldexp(std::ldexp(result.hi, 1000), ki - 1000);
    if (ki < -1000) return std::ldexp(std::ldexp(result.hi, -1000), ki + 1000);
    return std::ldexp(result.hi, ki);
}

// log of any finite x > 0: a subnormal x is scaled by 2^54 first (log 2^-54 as a double-double).
DD logPositive(double x) noexcept {
    if (x < 2.2250738585072014e-308) {
        return add(logDD(x * 18014398509481984.0), DD{-37.42994775023705, 1.1902053746983427e-15});
    }
    return logDD(x);
}

bool isOddInteger(double y) noexcept { return std::fabs(y) < 9007199254740992.0 && std::fmod(y, 2.0) != 0.0 && y == std::trunc(y); }

}  // namespace

double exp(double x) noexcept {
    if (std::isnan(x)) return x;
    if (x > 709.79) return std::numeric_limits<double>::infinity();
    if (x < -745.2) return 0.0;
    return expDD(DD{x, 0.0});
}

double log(double x) noexcept {
    if (std::isnan(x)) return x;
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return x;
    return logPositive(x).hi;
}

double pow(double x, double y) noexcept {
    // The special cases of the C library's pow.
    if (y == 0.0 || x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double inf = std::numeric_limits<double>::infinity();
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax == 1.0) return 1.0;
        return (ax > 1.0) == (y > 0.0) ? inf : 0.0;
    }
    const bool oddY = isOddInteger(y);
    if (x == 0.0) {
        if (y < 0.0) return oddY ? std::copysign(inf, x) : inf;
        return oddY ? x : 0.0;
    }
    if (std::isinf(x)) {
        const double magnitude = y < 0.0 ? 0.0 : inf;
        return (x < 0.0 && oddY) ? -magnitude : magnitude;
    }
    bool negative = false;
    if (x < 0.0) {
        if (y != std::trunc(y)) return std::numeric_limits<double>::quiet_NaN();
        negative = oddY;
        x = -x;
    }
    const DD v = mul(logPositive(x), y);  // x^y = e^(y log x)
    double result = 0.0;
    if (v.hi > 709.79) {
        result = inf;
    } else if (v.hi < -745.2) {
        result = 0.0;
    } else {
        result = expDD(v);
    }
    return negative ? -result : result;
}

}  // namespace qx::portable
