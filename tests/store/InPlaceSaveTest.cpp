// A save writes the record lists into the dictionaries they already have and reuses the printed
// text of the items that did not change. Whatever the changes, the text must be the one a save
// that makes every list and every item dictionary anew prints (the way every save worked before):
// each test here drives random changes and compares the two.

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "RecordFixture.h"
#include "store/RecordFields.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"

namespace {

JsonConverter& Json() {
    return *JsonConverter::getInstance();
}

// A fresh print: a deep copy keeps no printed text, so it is printed member by member.
std::string FreshText(const Dictionary& dic) {
    return Json().strFrom(dic.Clone());
}

std::string FreshText(const ValueArray& array) {
    return Json().strFrom(array.Clone());
}

struct Sample {
    int whole = 0;
    double real = 0;
    bool flag = false;
    std::string text;
};

const FieldTable<Sample>& SampleFields() {
    static const FieldTable<Sample> table{
        {"whole", &Sample::whole},
        {"real", &Sample::real},
        {"flag", &Sample::flag},
        {"text", &Sample::text},
        {"fixed", FieldTable<Sample>::WriteOnlyInt{7}},
    };
    return table;
}

// Values at the edges of the printed forms: -0 against 0, NaN, infinities, the integer limits,
// fractions, huge numbers, and texts that need escapes or are cut at a NUL.
double RandomReal(std::mt19937& bits) {
    static const double kReals[] = {0.0,
                                    -0.0,
                                    1.0,
                                    -2.5,
                                    0.1,
                                    1.5e70,
                                    1e-7,
                                    2147483647.0,
                                    2147483648.0,
                                    -2147483649.0,
                                    1e59,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity()};
    return kReals[bits() % std::size(kReals)];
}

std::string RandomText(std::mt19937& bits) {
    static const std::string kTexts[] = {"",
                                         "a",
                                         "Income while away",
                                         "q\"uote",
                                         "b\\s",
                                         "line\nnext",
                                         std::string("n\0ul", 4),
                                         "\x01",
                                         "h\xc3\xa9",
                                         "a longer name with a \"quote\" in it",
                                         std::string("sixteen bytes...\0and cut", 25)};
    return kTexts[bits() % std::size(kTexts)];
}

void Randomize(Sample& sample, std::mt19937& bits) {
    switch (bits() % 4) {
        case 0:
            sample.whole = static_cast<int>(bits() % 5) - 2;
            break;
        case 1:
            sample.real = RandomReal(bits);
            break;
        case 2:
            sample.flag = !sample.flag;
            break;
        default:
            sample.text = RandomText(bits);
    }
}

TEST(InPlaceLists, RandomChangesPrintAsANewListWould) {
    std::mt19937 bits(20);
    for (int round = 0; round < 30; ++round) {
        ItemList<Sample> items;
        std::shared_ptr<ValueArray> stored;
        std::shared_ptr<ValueArray> heldElsewhere;  // a copy of the list someone kept
        std::string heldText;
        for (int step = 0; step < 120; ++step) {
            const unsigned action = bits() % 12;
            if (action < 5 && !items.empty()) {
                if (const auto& item = items[bits() % items.size()]) {
                    Randomize(*item, bits);
                }
            } else if (action < 7) {
                auto item = std::make_shared<Sample>();
                Randomize(*item, bits);
                items.insert(items.begin() + static_cast<long>(bits() % (items.size() + 1)), item);
            } else if (action < 8 && !items.empty()) {
                items.erase(items.begin() + static_cast<long>(bits() % items.size()));
            } else if (action < 9) {
                items.push_back(nullptr);  // left out of the list
            } else if (action < 10 && items.size() > 1) {
                std::swap(items[0], items[items.size() - 1]);
            } else if (action < 11 && stored && !stored->empty()) {
                // A stored item of an older save (a member more, one missing, the same members
                // in another order), or one changed in place (a member set again moves last).
                Value& slot = stored->at(bits() % stored->size());
                if (!slot.IsDictionary()) {
                    continue;
                }
                const std::shared_ptr<Dictionary>& held = slot.DictionaryView();
                auto older = held->Clone();
                switch (bits() % 4) {
                    case 0:
                        SetIntForDictionary("older", 1, older.get());
                        break;
                    case 1:
                        if (!older->empty()) {
                            older->Remove(older->begin()->first);
                        }
                        break;
                    case 2: {
                        std::vector<Dictionary::Entry> members(held->begin(), held->end());
                        older->Clear();
                        for (auto member = members.rbegin(); member != members.rend(); ++member) {
                            older->Set(member->first, member->second);
                        }
                        break;
                    }
                    default:
                        if (!held->empty()) {
                            const Dictionary::Entry first = *held->begin();
                            held->Set(first.first, first.second);
                        }
                        older = held;
                }
                slot = Value::Dic(older);
            } else if (stored && !heldElsewhere) {
                heldElsewhere = std::make_shared<ValueArray>(*stored);
                heldText = FreshText(*heldElsewhere);
            }

            const std::string expected = Json().strFrom(ItemsToArray(items, SampleFields()));
            stored = ItemsToArray(items, SampleFields(), std::move(stored));
            ASSERT_EQ(Json().strFrom(stored), expected) << "round " << round << " step " << step;
            ASSERT_EQ(Json().strFrom(stored), expected) << "printed again";
            ASSERT_EQ(FreshText(*stored), expected);
            if (heldElsewhere) {
                ASSERT_EQ(FreshText(*heldElsewhere), heldText) << "a kept copy changed";
                if (bits() % 8 == 0) {
                    heldElsewhere.reset();
                }
            }
        }
    }
}

struct Holder {
    int count = 0;
    ItemList<Sample> items;
    std::string name;
};

const FieldTable<Holder>& HolderFields() {
    static const FieldTable<Holder> table{
        {"count", &Holder::count},
        {"items", ListOf(&Holder::items, &SampleFields)},
        {"name", &Holder::name},
    };
    return table;
}

// What writing a Holder always did: each member set in turn, moved to the end.
void SetEachMember(Holder& holder, Dictionary& to) {
    SetIntForDictionary("count", holder.count, &to);
    SetArrayForDictionary("items", ItemsToArray(holder.items, SampleFields()), &to);
    SetStringForDictionary("name", holder.name, &to);
}

TEST(InPlaceRecordTables, WritingOverAnyDictionaryGivesWhatSettingEachMemberGives) {
    // A record's table writes in place when the dictionary ends with its members, as after every
    // save; over any other dictionary (an older save with members more or fewer, in another
    // order, of other kinds) it must do just what setting each member does.
    std::mt19937 bits(24);
    const std::string names[] = {"count", "items", "name", "older", "TIME_FLAG"};
    for (int round = 0; round < 300; ++round) {
        Dictionary start;
        for (int i = static_cast<int>(bits() % 6); i > 0; --i) {
            const std::string& name = names[bits() % std::size(names)];
            if (bits() % 3 == 0) {
                SetStringForDictionary(name, RandomText(bits), &start);
            } else if (bits() % 2) {
                SetIntForDictionary(name, static_cast<int>(bits() % 4), &start);
            } else {
                SetArrayForDictionary(
                    name,
                    JsonConverter::getInstance()->arrayFrom(R"([{"whole":1,"real":0,"flag":false,)"
                                                            R"("text":"","fixed":7},3])"),
                    &start);
            }
        }
        Holder holder;
        auto written = start.Clone();
        auto expected = start.Clone();
        for (int save = 0; save < 4; ++save) {
            holder.count = static_cast<int>(bits() % 3);
            holder.name = RandomText(bits);
            if (bits() % 2) {
                holder.items.push_back(std::make_shared<Sample>());
            }
            for (const auto& item : holder.items) {
                Randomize(*item, bits);
            }
            HolderFields().Write(holder, *written);
            SetEachMember(holder, *expected);
            ASSERT_EQ(Json().strFrom(written), FreshText(*expected))
                << "round " << round << " save " << save << " from " << FreshText(start);
        }
    }
}

TEST(KeptPrintedText, EveryChangeToTheDictionaryIsPrintedAgain) {
    std::mt19937 bits(21);
    for (int round = 0; round < 20; ++round) {
        Dictionary dic;
        dic.KeepPrintedText();
        for (int step = 0; step < 200; ++step) {
            const std::string key = "k" + std::to_string(bits() % 6);
            switch (bits() % 9) {
                case 0:
                    SetDoubleForDictionary(key, RandomReal(bits), &dic);
                    break;
                case 1:
                    SetStringForDictionary(key, RandomText(bits), &dic);
                    break;
                case 2:
                    SetBoolForDictionary(key, bits() % 2 == 0, &dic);
                    break;
                case 3:
                    dic.Remove(key);
                    break;
                case 4:
                    if (Value* value = dic.Find(key)) {
                        *value = Value::Int(static_cast<int>(bits() % 3));
                    }
                    break;
                case 5: {
                    // In place, as the record lists write: stops at the first other name.
                    Dictionary::InPlaceWriter writer(dic, false, dic.size());
                    for (const auto& [name, value] : Dictionary(dic)) {
                        if (!(bits() % 2 ? writer.NextInt(name, static_cast<int>(bits() % 3))
                                         : writer.NextText(name, RandomText(bits)))) {
                            break;
                        }
                    }
                    break;
                }
                case 6:
                    if (bits() % 4 == 0) {
                        // A nested list can change without the dictionary: never kept.
                        auto list = std::make_shared<ValueArray>();
                        SetArrayForDictionary(key, list, &dic);
                        Json().strFrom(&dic);
                        list->Add(Value::Int(step));
                    }
                    break;
                case 7:
                    dic = *JsonConverter::getInstance()->dictionaryFrom(R"({"k1":1,"k2":"two"})");
                    break;
                default:
                    if (bits() % 10 == 0) {
                        dic.Clear();
                    }
            }
            if (bits() % 2) {
                Json().strFrom(&dic);  // keeps the text, or not
            }
            ASSERT_EQ(Json().strFrom(&dic), FreshText(dic))
                << "round " << round << " step " << step;
        }
    }
}

// Whole records, as a save writes them: the record kept in memory (lists written in place,
// item texts kept) against the same record loaded from the previous save whose lists are held
// elsewhere as well, so that its save makes every list and item dictionary anew.
class InPlaceRecords : public RecordTest {
protected:
    template <class Record, class Change>
    void ExpectSameSaves(Change change, unsigned seed) {
        std::mt19937 bits(seed);
        auto kept = std::make_unique<Record>();
        kept->LoadData();
        for (int step = 0; step < 150; ++step) {
            if (bits() % 4 == 0) {
                engine::WallClock::Set(kNow + step);
            }
            const std::string before = Stored(Record::KEY);
            const unsigned stepSeed = bits();
            std::mt19937 changeBits(stepSeed);
            change(*kept, changeBits);
            kept->SaveData();
            const std::string inPlace = Stored(Record::KEY);
            ASSERT_EQ(FreshText(*kept->GetDic()), inPlace);

            Put(Record::KEY, before);
            auto loaded = std::make_unique<Record>();
            loaded->LoadData();
            const Dictionary heldElsewhere(*loaded->GetDic());
            std::mt19937 sameBits(stepSeed);
            change(*loaded, sameBits);
            loaded->SaveData();
            ASSERT_EQ(inPlace, Stored(Record::KEY)) << "step " << step;
        }
    }
};

TEST_F(InPlaceRecords, CompanionsChangedAtRandomSaveAsNewListsWould) {
    ExpectSameSaves<SkillData>(
        [](SkillData& record, std::mt19937& bits) {
            auto& list = record.arFriendList;
            const unsigned action = bits() % 8;
            if (action < 4 && !list.empty()) {
                FriendItem& item = *list[bits() % list.size()];
                item.nChrLevel += 1;
                item.nAttack = bits() % 2 ? item.nAttack * 4 : 0.25 * (bits() % 9);
                item.bAttackMode = bits() % 2 == 0;
                if (bits() % 3 == 0) {
                    item.nName = RandomText(bits);
                }
            } else if (action < 6 && list.size() < 12) {
                auto item = std::make_shared<FriendItem>();
                item->nItemId = static_cast<int>(bits() % 1000);
                item->nName = "Companion " + std::to_string(item->nItemId);
                item->nPrice = 3.2e9;
                list.push_back(item);
            } else if (action < 7 && !list.empty()) {
                list.erase(list.begin() + static_cast<long>(bits() % list.size()));
            } else {
                record.nFrGenId += 1;
            }
        },
        22);
}

TEST_F(InPlaceRecords, InboxEntriesAddedAndCollectedSaveAsNewListsWould) {
    ExpectSameSaves<ShopData>(
        [](ShopData& record, std::mt19937& bits) {
            auto& list = bits() % 2 ? record.arGiftRewardList : record.arNotGameRewardList;
            const unsigned action = bits() % 6;
            if (action < 3 && list.size() < 25) {
                auto item = std::make_shared<GameRewardItem>();
                item->nID = record.GiftRewardId++;
                item->nReward = 120.0 + bits() % 20;
                item->msg = bits() % 2 ? "Income while away" : "Hot time gift";
                list.push_back(item);
            } else if (action < 5 && !list.empty()) {
                list.erase(list.begin() + static_cast<long>(bits() % list.size()));
            } else if (!record.arVideoRewardList.empty()) {
                record.arVideoRewardList[bits() % record.arVideoRewardList.size()]->nPastTime += 60;
            }
        },
        23);
}

}  // namespace
