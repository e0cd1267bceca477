#pragma once
// A suite of checks on the Debian package of this build tree, made once for
// all its tests. Suite names the tools it needs in a static kTools; without
// them every test skips with the reason. CPACK_COMMAND and CPACK_CONFIG come
// from the build.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/debian_package.h"
#include "tests/support/skipping.h"

template <typename Suite>
class PackageSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (MissingPrograms(Suite::kTools).empty()) package = std::make_unique<DebianPackage>(CPACK_COMMAND, CPACK_CONFIG);
  }
  static void TearDownTestSuite() { package.reset(); }

  void SetUp() override {
    if (const std::string missing = MissingPrograms(Suite::kTools); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(package->Made().status, 0) << package->Made().out;
    ASSERT_FALSE(package->Deb().empty()) << "cpack made no .deb:\n" << package->Made().out;
  }

  static inline std::unique_ptr<DebianPackage> package;
};
