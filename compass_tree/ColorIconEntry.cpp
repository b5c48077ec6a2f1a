#include "ColorIconEntry.h"

namespace {

// The three digits of channel: the decimal text of channel + 1000 without its
// first character. The sum is taken modulo 2^32 so that no int can overflow
// it; names are only ever formed from palette channels (0..255), for which
// this is the channel zero-padded to three digits.
VEKUnicodeString ChannelDigits(int channel) {
  VEKUnicodeString text;
  text.BuildFromNum(static_cast<int>(static_cast<unsigned int>(channel) + 1000u), "%d");
  return text.SubString(1, 3);
}

// The fixed parts of a name, made on first use and held for the life of the
// process (made at load they would run host code then): appended as host
// strings, they need no measuring each time.
struct NameParts {
  VEKUnicodeString prefix{"I_Color_"};
  VEKUnicodeString separator{"_"};
  VEKUnicodeString suffix{"_000"};
};

const NameParts& HeldNameParts() {
  static const NameParts parts;
  return parts;
}

}  // namespace

HRESULT ColorIconEntry::FormatColorIconName(VEKUnicodeString& name) const {
  VEKUnicodeString red = ChannelDigits(r);
  VEKUnicodeString green = ChannelDigits(g);
  VEKUnicodeString blue = ChannelDigits(b);
  const NameParts& parts = HeldNameParts();
  name = "";
  name.Append(parts.prefix)
      .Append(red)
      .Append(parts.separator)
      .Append(green)
      .Append(parts.separator)
      .Append(blue)
      .Append(parts.suffix);
  return S_OK;
}
