// The level builder's plane geometry (x and z on the ground, headings in degrees), its rounding
// of numbers for the output and its own random numbers.
#pragma once
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace game::level {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRoadTop = 0.02;   // the road is drawn just above the ground slab it runs on
constexpr double kKerbWidth = 0.3;
constexpr double kKerbHeight = 0.15;
constexpr double kPavementTop = 0.12;

struct V2 {
  double x = 0, z = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.z + b.z}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.z - b.z}; }
inline V2 operator*(V2 a, double k) { return {a.x * k, a.z * k}; }
inline double dot(V2 a, V2 b) { return a.x * b.x + a.z * b.z; }
inline double length(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 normalized(V2 a) {
  const double l = length(a);
  return l > 1e-9 ? a * (1.0 / l) : V2{0, 1};
}
// Heading in degrees: 0 faces +z, 90 faces +x.
inline V2 forward_of(double heading) { return {std::sin(heading * kPi / 180), std::cos(heading * kPi / 180)}; }
inline V2 right_of(double heading) { return {std::cos(heading * kPi / 180), -std::sin(heading * kPi / 180)}; }
inline double heading_of(V2 d) { return std::atan2(d.x, d.z) * 180 / kPi; }

inline double r3(double v) {
  const double r = std::round(v * 1000.0) / 1000.0;
  return r == 0.0 ? 0.0 : r;  // no "-0" in the output
}
inline nlohmann::json vec3(double x, double y, double z) { return nlohmann::json::array({r3(x), r3(y), r3(z)}); }
inline nlohmann::json euler_y(double heading) { return vec3(0, heading, 0); }

// The description's own random numbers: the same seed gives the same town on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
  int index(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

}  // namespace game::level
