#pragma once
// The ids an H.264 decoder setup gives its sequence and picture parameter
// sets, so that pictures encoded with sets of other ids can follow pictures
// that use these in one stream: a decoder then holds both kinds of set and
// each picture finds its own.
#include <set>
#include <string>

namespace velmora {

struct TParameterSetIds {
  std::set<int> Sequence;  // seq_parameter_set_id of each SPS
  std::set<int> Picture;   // pic_parameter_set_id of each PPS
};

// The ids of the sets in an H.264 setup, whether it is an avcC record or
// sets after start codes; unreadable sets are left out.
TParameterSetIds H264ParameterSetIds(const std::string &setup);

// The smallest id from 1 to 31 that neither kind of set uses (-1: none is
// free). The encoder gives both its sets this id.
int FreeParameterSetId(const TParameterSetIds &ids);

}  // namespace velmora
