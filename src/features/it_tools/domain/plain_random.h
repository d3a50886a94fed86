#pragma once

#include <QtGlobal>
#include <random>

// The plain (not secure) random source of the random-number and dice tools; tests script it.
class PlainRandomSource {
 public:
  virtual ~PlainRandomSource() = default;
  // A uniform integer in 0 .. bound - 1 (bound >= 1).
  virtual quint64 below(quint64 bound) = 0;
  // A uniform number in [0, 1) with 53 bits of resolution.
  virtual double unit() = 0;
};

// A mt19937_64 seeded by the platform, made anew for every run.
class SeededPlainRandom final : public PlainRandomSource {
 public:
  SeededPlainRandom();
  quint64 below(quint64 bound) override;
  double unit() override;

 private:
  std::mt19937_64 engine_;
};
