/*
 * Clamps a separation limit to the channel's maximum before the row stores it.
 */
#include "modules/ExposureRowData.h"

#include <algorithm>

namespace orx {

void ExposureRowData::setChannelLimit(int channel, double value) {
  storeChannelLimit(channel, std::min(value, channelMaximum[channel]));
}

}  // namespace orx
