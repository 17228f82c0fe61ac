/*
 * Expands two syllable lists into one numbered table of toned syllables and answers queries by
 * slot number or by text. A single Table object is built on first use: every text is appended to
 * one buffer, then the slot pointers and the text index are set to point into that buffer. The
 * slot numbers follow purely from the order of the lists and the tone loops. Since the
 * pronunciation dictionary stores these numbers as codes, inserting, removing or reordering a
 * syllable shifts the later slots and changes what existing dictionary files mean.
 */
#include "util/pinyin/PhoneticSymbolTable.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

namespace vynoa {
namespace Pdy {
namespace {

// Cantonese syllables in alphabetical order, seven tones each.
constexpr const char kCantonese[] =
    "aa aai aak aam aan aang aap aat aau ai ak am an ang ap at au baa baai baak baan baang "
    "baat baau bai bak bam ban bang bat bau be bei bek beng bik bin bing bit biu bo bok bong "
    "bou bu bui buk bun bung but caa caai caak caam caan caang caap caat caau cai cak cam can "
    "cang cap cat cau ce cek ceng ceoi ceon ceot ci cik cim cin cing cip cit ciu co coei coek "
    "coeng coi cok cong cou cuk cun cung cyu cyun cyut daa daai daak daam daan daang daap "
    "daat daau dai dak dam dan dang dap dat dau de dei dek deng deoi deon deot deu di dik dim "
    "din ding dip dit diu do doe doek doeng doi dok dong dou duk dung dyun dyut e ei eot faa "
    "faai faak faan faat faau fai fan fang fat fau fe fei fik fing fit fiu fo fok fong fu fui "
    "fuk fun fung fut gaa gaai gaak gaam gaan gaang gaap gaat gaau gai gak gam gan gang gap "
    "gat gau ge gei geng geoi gep gi gik gim gin ging gip git giu go goe goei goek goeng goi "
    "gok gon gong got gou gu gui guk gun gung gut gwaa gwaai gwaak gwaan gwaang gwaat gwai "
    "gwan gwang gwat gwe gwi gwik gwing gwit gwo gwok gwong gwun gyun gyut haa haai haak haam "
    "haan haang haap haat haau hai hak ham han hang hao hap hat hau he hei hek heng heoi hi "
    "him hin hing hip hit hiu hm hng ho hoe hoeng hoi hok hon hong hot hou huk hung hyun hyut "
    "jaa jaai jaak jaang jaap jaau jai jam jan jap jat jau je jeng jeoi jeon ji jik jim jin "
    "jing jip jit jiu jo joek joeng juk jung jyu jyun jyut kaa kaai kaak kaam kaan kaap kaat "
    "kaau kai kak kam kan kang kap kat kau ke kei kek keoi kep ki kik kim kin king kip kit "
    "kiu ko koe koek koeng koi kok kong ku kui kuk kung kut kwaa kwaai kwaak kwaan kwaang "
    "kwaat kwai kwan kwik kwok kwong kwui kwun kyun kyut laa laai laak laam laan laang laap "
    "laat laau lai lak lam lan lang lap lat lau le lei lek lem leng leoi leon leot li lik lim "
    "lin ling lip lit liu lo loe loei loek loeng loet loi lok long lou luk lun lung lyun lyut "
    "m maa maai maak maan maang maat maau mai mak mam man mang mat mau me mei meng mi mik min "
    "ming mit miu mo moi mok mong mou mui muk mun mung mut naa naai naam naan naang naap naat "
    "naau nai nak nam nan nang nap nat nau ne nei neng neoi neot ng ngaa ngaai ngaak ngaam "
    "ngaan ngaang ngaap ngaat ngaau ngai ngak ngam ngan ngang ngap ngat ngau nge ngi ngit ngo "
    "ngoi ngok ngon ngong ngou nguk ngung ni nik nim nin ning nip nit niu no noei noeng noi "
    "nok nong nou nuk nung nyun o oe oi ok om on ong ou paa paai paak paan paang paat paau "
    "pai pak pan pang pat pau pe pei pek peng pet pik pin ping pit piu po pok pong pou pui "
    "puk pun pung put saa saai saak saam saan saang saap saat saau sai sak sam san sang sap "
    "sat sau se sei sek seng seoi seon seot si sik sim sin sing sip sit siu so soe soek soeng "
    "soet soi sok song sou suk sung syu syun syut taa taai taam taan taang taap taat taau tai "
    "tam tan tang tap tat tau tek teng teoi teon ti tik tim tin ting tip tit tiu to toe toi "
    "tok tong tou tuk tung tyun tyut uk ung waa waai waak waan waang waat wai wak wan wang "
    "wat wau we wen wet wi wik wing wo wok wong wu wui wun wut zaa zaai zaak zaam zaan zaang "
    "zaap zaat zaau zai zak zam zan zang zap zat zau ze zek zeng zeoi zeon zeot zi zik zim "
    "zin zing zip zit ziu zo zoe zoei zoek zoeng zoi zok zong zou zui zuk zung zyu zyun zyut ";

// Mandarin syllables in alphabetical order, six tones each.
constexpr const char kMandarin[] =
    "a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai "
    "can cang cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chua "
    "chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de "
    "dei den deng di dia dian diao die ding diu dong dou du duan dui dun duo e ei en eng er "
    "fa fan fang fei fen feng fo fou fu ga gai gan gang gao ge gei gen geng gong gou gu gua "
    "guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu hua huai "
    "huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun ka "
    "kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai lan "
    "lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu luan lun luo "
    "lv lve ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu na "
    "nai nan nang nao ne nei nen neng ng ni nia nian niang niao nie nin ning niu nong nou nu "
    "nuan nuo nv nve o ou pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou "
    "pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran rang rao re ren "
    "reng ri rong rou ru rua ruan rui run ruo sa sai san sang sao se sen seng sha shai shan "
    "shang shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si "
    "song sou su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou "
    "tu tuan tui tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin "
    "xing xiong xiu xu xuan xue xun ya yan yang yao ye yi yin ying yo yong you yu yuan yue "
    "yun za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi "
    "zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo ";

// Both slots and slot_of point into storage, so a copied Table would still refer to the buffer of
// the one it came from. It is only used in place, through GetTable.
struct Table {
    std::string storage;  // every slot text, NUL-terminated, back to back
    std::array<const char*, PhoneticSymbolTable::kSlotCount> slots{};
    std::unordered_map<std::string_view, int> slot_of;

    Table() {
        // Positions are kept as offsets while the buffer grows, because an append may move it and
        // leave earlier pointers dangling.
        std::array<std::size_t, PhoneticSymbolTable::kSlotCount> offsets{};
        int next = 0;
        auto add = [&](const std::string& text) {
            // There is no bounds check here: the lists together must not produce more than
            // kSlotCount texts. kFirstMandarinSlot and kUsedSlotCount are constants of their own
            // and have to be kept in step with the lists by hand.
            offsets[next++] = storage.size();
            storage += text;
            storage += '\0';
        };
        auto for_each_word = [](const char* list, auto&& fn) {
            const char* p = list;
            while (*p) {
                // Each word must be followed by exactly one space, the last one included. Without
                // the closing space strchr returns null, and a double space would add an empty
                // syllable with its tones.
                const char* end = std::strchr(p, ' ');
                fn(std::string(p, end - p));
                p = end + 1;
            }
        };
        for_each_word(kCantonese, [&](const std::string& syllable) {
            // Syllable number n, counted from 0, takes slots 7n to 7n + 6: "aa1" to "aa7" are
            // slots 0 to 6, and "aai1" is slot 7.
            for (int tone = 1; tone <= 7; ++tone) add(syllable + char('0' + tone));
        });
        for_each_word(kMandarin, [&](const std::string& syllable) {
            // Numbering goes on where the Cantonese part stopped, six slots per syllable: "a1" is
            // slot 5012 and "ai1" slot 5018. The two extra texts below move everything after them
            // up by one slot each.
            for (int tone = 1; tone <= 6; ++tone) {
                // The one two-syllable reading sits between shen1 and shen2.
                if (syllable == "shen" && tone == 2) add("shen2me5");
                add(syllable + char('0' + tone));
            }
            // Takes a single slot between "qun6" and "ran1", with no tone loop of its own.
            if (syllable == "qun") add("r5");
        });
        // storage no longer grows: the pointers stay valid
        for (int slot = 0; slot < next; ++slot) {
            // Slots from next onwards are not touched and keep the nullptr given by the
            // initializer of slots.
            slots[slot] = storage.data() + offsets[slot];
            // emplace keeps the first slot of a repeated text. "ai1" is in both lists, at slots 63
            // and 5018, so SlotOf gives 63, and the Mandarin slot can only be reached by number.
            slot_of.emplace(slots[slot], slot);
        }
    }
};

const Table& GetTable() {
    // A function-local static is built once, even when several threads arrive together, and a
    // static initializer elsewhere that needs the table earlier simply builds it then.
    static const Table table;
    return table;
}

// Fills the table before main runs, so that no reader pays for it later.
const bool kFilledAtStartUp = (GetTable(), true);

}  // namespace

// The array stays at the same address until the program's static objects are destroyed, so callers
// may keep the addresses of single slots, as the dictionary's readings do.
const char* const* PhoneticSymbolTable::Slots() {
    return GetTable().slots.data();
}

const char* PhoneticSymbolTable::Text(int slot) {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    return GetTable().slots[slot];
}

int PhoneticSymbolTable::SlotOf(std::string_view text) {
    // Keys are compared by content, so the text may come from any buffer and needs no terminating
    // NUL.
    const auto& slot_of = GetTable().slot_of;
    auto it = slot_of.find(text);
    return it == slot_of.end() ? -1 : it->second;
}

}  // namespace Pdy
}  // namespace vynoa
