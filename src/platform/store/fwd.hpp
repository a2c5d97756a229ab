// The store's names, for a header that hands the settings or the data folder on by reference.
#pragma once

namespace candy {

class Store;
class DataFolder;

}  // namespace candy
