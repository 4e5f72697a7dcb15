#include "common/QuillCommon.h"
#include "logic/GameHelper.h"
#include "store/records/GameHelperData.h"

std::string GameHelper::GetLanguage() {
    QuillCommon* common = QuillCommon::getInstance();
    const std::string device = common->GetLanguage();
    GameHelperData* data = GetData();
    if (data == nullptr) {
        // Before the first InitSetting there is no record to remember a choice in.
        return QuillCommon::NormalizeLanguage(device);
    }
    if (QuillCommon::ChooseLanguage(device, data->language, data->prev_lan, data->bJR)) {
        JpReward();
    }
    return data->language;
}
