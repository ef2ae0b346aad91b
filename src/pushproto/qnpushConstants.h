#pragma once

// The constants holder of the push structure definitions. The protocol defines
// no constants, so it holds nothing and its class-level set-up has nothing to do.
class qnpushConstants {
 public:
  static void initialize() {}
};
