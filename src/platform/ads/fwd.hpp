// The ad providers' names, for a header that hands the providers or an ad on by reference.
#pragma once

namespace candy::ads {

struct Providers;
class PrimaryNetwork;
class SecondaryNetwork;
class VideoService;
struct AdRequest;
struct AdEventData;

}  // namespace candy::ads
