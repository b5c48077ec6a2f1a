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

}  // namespace

HRESULT ColorIconEntry::FormatColorIconName(VEKUnicodeString& name) const {
  VEKUnicodeString red = ChannelDigits(r);
  VEKUnicodeString green = ChannelDigits(g);
  VEKUnicodeString blue = ChannelDigits(b);
  name = "";
  name.Append("I_Color_").Append(red).Append("_").Append(green).Append("_").Append(blue).Append("_000");
  return S_OK;
}
