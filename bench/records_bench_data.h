#pragma once
// The record file of the record and totals benchmarks: 100 000 records of
// one account over ten years, 27 a day.

#include "bench_records.h"

namespace benchdata {

inline constexpr int kRecords = 100000;
inline constexpr const char* kAccount = "alice[16300]";
inline constexpr const char* kRegistry = tarrivo::bench::kPricingRegistry;

inline tarrivo::core::TFeeRecord makeRecord(int index, int phoneEvery) {
  return tarrivo::bench::benchRecord(index, 27, phoneEvery);
}

}  // namespace benchdata
