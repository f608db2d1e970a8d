// DiacriticDictionary: common Croatian words as they are typed without
// diacritics, with their proper spelling (isao → išao, kuca → kuća), and
// common words that need no change, which map to themselves so that the
// dialect table and the letter rules never see them (gdje, zbog, cesta).
//
// The changing entries are listed by their proper spelling, grouped by the
// first letter of their key; each key is derived at compile time by writing
// č and ć as c, š as s, ž as z and đ as d. One entry, kui → kuš, does not
// follow that rule and stands on its own.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "data/word_table.hpp"

namespace korvel::data {

// clang-format off
inline constexpr std::string_view RestoredSpellings[] = {
    // b (2)
    "brže", "buđ",
    // c (36)
    "ćeš", "česa", "češalj", "češće", "čestitam", "čestitke", "često", "čet", "četiri", "četvrti",
    "čić", "čiča", "čije", "čovjek", "čovjeka", "čovjeku", "crtež", "ćud", "čuda", "čudan", "čudno",
    "čudo", "čuje", "čujem", "čuješ", "čujete", "čula", "čuli", "čulo", "čuo", "čut", "čuti", "čuva",
    "čuvam", "čuvaš", "čuvati",
    // d (19)
    "deš", "doći", "dođe", "dođeš", "dođi", "dođu", "događa", "događaj", "događati", "drugačije",
    "društva", "društvo", "drž", "držati", "država", "duša", "dušu", "dž", "džip",
    // g (4)
    "gledaš", "gospođa", "govoriš", "greška",
    // i (5)
    "ići", "ideš", "imaš", "iš", "išao",
    // j (5)
    "jači", "ješ", "još", "juče", "jučer",
    // k (15)
    "kaž", "kaže", "kažem", "kažeš", "kažete", "kažu", "ključ", "košta", "kuća", "kuće", "kući",
    "kučka", "kuž", "kužim", "kužiš",
    // l (5)
    "lakše", "liječ", "liječenje", "liječnik", "ljepše",
    // m (9)
    "među", "miš", "misliš", "moć", "moći", "moguć", "moguće", "moraš", "muž",
    // n (24)
    "naći", "način", "nađe", "nađeš", "nađi", "nađu", "najviše", "naša", "naše", "naši", "neć", "neće",
    "nećeš", "neću", "nemaš", "neš", "nešt", "nešta", "nešto", "niš", "niša", "ništa", "noć", "noćas",
    // o (10)
    "običan", "obično", "odjeća", "opšte", "oša", "oseć", "oseća", "osjeć", "osjećaj", "osjećam",
    // p (36)
    "pič", "piće", "pička", "piješ", "piš", "piša", "piše", "pišem", "pišeš", "pišu", "pitaš", "plač",
    "plaća", "poč", "poče", "počeo", "počet", "početak", "početi", "počinje", "pomoć", "pomoći", "poša",
    "pošt", "pošta", "previše", "priča", "pričati", "priš", "proš", "proša", "prošao", "prošla",
    "prošle", "prošli", "prošlo",
    // r (10)
    "radiš", "razumiješ", "reć", "reći", "riječ", "riječi", "riješ", "riješiti", "rš", "ruč",
    // s (36)
    "šir", "šira", "šire", "šiš", "sjeć", "sjećam", "sjećaš", "šk", "škola", "škole", "školi", "šl",
    "slažem", "slažeš", "slič", "sličan", "slično", "sluč", "slučaj", "sluš", "sluša", "slušaj",
    "slušam", "slušati", "šm", "šn", "šo", "šp", "srč", "sreća", "sreće", "št", "šta", "što", "svađa",
    "sviđa",
    // t (15)
    "također", "taš", "teš", "teška", "teško", "tisuća", "traž", "traži", "tražim", "tražiš", "tražiti",
    "trebaš", "treći", "tuđ", "tuđe",
    // u (6)
    "ući", "učiniti", "učiti", "uđ", "uš", "ušao",
    // v (11)
    "vaša", "vaše", "vaši", "već", "veče", "večer", "večera", "večeras", "veći", "većina", "vrši",
    // z (40)
    "žao", "zaš", "zašto", "žel", "želi", "želim", "želiš", "želja", "želje", "žen", "žena", "žene",
    "ženo", "žens", "žensk", "ženska", "ženske", "ženski", "žensko", "ži", "živ", "živa", "živč",
    "živčan", "živčani", "žive", "živi", "živim", "živiš", "živjeti", "život", "života", "životu",
    "znač", "znači", "značilo", "značit", "značiti", "znaš", "zoveš",
};

// Deriving a key from "kuš" would give "kus", not "kui", so this pair cannot be listed in
// RestoredSpellings. It carries its key written out and is copied into the table as it is.
inline constexpr TableEntry<std::string_view> UnruledRestoration = {"kui", "kuš"};

// One string serves as both key and value here. An entry that looks redundant can still decide a
// result: "lik" and "lepa" are also keys of DialectDictionary, which would make them "lijek" and
// "lijepa", and the entries here hold them back. Before removing a word, look for it in the later
// tables and rules.
inline constexpr std::string_view UnchangedWords[] = {
    // a (4)
    "a", "ak", "ako", "ali",
    // b (19)
    "bi", "bih", "bila", "bili", "bilo", "bio", "biti", "blizu", "boja", "bolje", "br", "braco", "brat",
    "brzo", "bude", "budem", "budemo", "budete", "budu",
    // c (15)
    "cesta", "cijela", "cijeli", "cijelo", "cijena", "cijenjen", "cijenjeni", "cr", "crna", "crni",
    "crno", "crt", "crta", "crtanje", "crveni",
    // d (30)
    "da", "danas", "deset", "desiti", "desno", "dijete", "dio", "djel", "djela", "djelo", "djeluje",
    "dobar", "dog", "dogodilo", "dok", "dole", "dolje", "dom", "dosta", "dr", "draga", "dragi", "drago",
    "drug", "druga", "drugi", "drugo", "drugom", "dva", "dvije",
    // f (6)
    "face", "fakat", "fali", "fino", "ful", "funk",
    // g (25)
    "g", "gdje", "gled", "gleda", "gledam", "gledat", "gledati", "god", "godina", "godine", "godinu",
    "gore", "gospod", "gospodin", "gospon", "gov", "govno", "govor", "govori", "govorim", "govoriti",
    "grad", "grada", "gradu", "grupa",
    // h (6)
    "h", "hajde", "halo", "hdz", "hej", "hvala",
    // i (31)
    "i", "iako", "ide", "ideja", "idem", "idemo", "idete", "idi", "idu", "ih", "ili", "im", "ima",
    "imaju", "imala", "imali", "imalo", "imam", "imao", "imat", "imati", "ime", "ipak", "ispod",
    "ispred", "ista", "isti", "isto", "iz", "izgleda", "iznad",
    // j (30)
    "ja", "jako", "je", "jeb", "jebem", "jeben", "jebeno", "jebiga", "jebo", "jebote", "jedan", "jedna",
    "jedne", "jedni", "jedno", "jednog", "jednom", "jednostavno", "jel", "jer", "jesam", "jesi",
    "jesmo", "jest", "jeste", "jesu", "ju", "jug", "jutra", "jutro",
    // k (35)
    "k", "ka", "kad", "kada", "kak", "kako", "kakva", "kakve", "kakvi", "kakvo", "kao", "kasnije",
    "klinci", "knjiga", "ko", "kod", "koja", "koje", "kojeg", "kojem", "koji", "kojima", "kojoj",
    "koju", "kol", "koliko", "kom", "kome", "konj", "kraj", "kratko", "kren", "kroz", "kupi", "kupit",
    // l (13)
    "l", "lepa", "lepi", "lijek", "lijep", "lijepa", "lijepe", "lijepi", "lijepo", "lijevo", "lik",
    "ljudi", "ljudima",
    // m (52)
    "m", "ma", "maj", "majka", "majke", "mak", "mala", "male", "mali", "malo", "manje", "me", "men",
    "mene", "meni", "mi", "mil", "mili", "milijun", "mir", "misl", "misli", "mislim", "mislit", "mj",
    "mjesto", "mlad", "mn", "mno", "mnogo", "mog", "moga", "mogao", "mogla", "mogli", "moglo", "mogu",
    "moj", "moja", "moje", "mojoj", "mom", "mor", "mora", "moraju", "moram", "moramo", "morat", "mra",
    "mrak", "mrz", "mu",
    // n (76)
    "n", "na", "nad", "naj", "najbolja", "najbolje", "najbolji", "najgore", "najmanje", "nam", "nama",
    "nap", "naprav", "napravio", "napravit", "napraviti", "nar", "narod", "nas", "naslov", "nateg",
    "nav", "naz", "ne", "nega", "negdje", "nego", "neka", "nekad", "nekak", "nekakav", "nekako", "neke",
    "neki", "neko", "nekog", "nekoj", "nekom", "neku", "nem", "nema", "nemam", "nemate", "nemo",
    "nemoj", "nemre", "net", "ni", "nije", "nijedan", "nikad", "nikada", "nikak", "nikakav", "nikako",
    "niko", "nisam", "nisi", "nismo", "niste", "nisu", "nit", "niti", "niz", "nj", "njih", "njim",
    "njima", "njoj", "nju", "nov", "nova", "novac", "nove", "novi", "novo",
    // o (43)
    "o", "ob", "oba", "obe", "obi", "obj", "od", "odj", "odjel", "odmah", "odnosno", "oko", "on", "ona",
    "onda", "ondje", "one", "oni", "ono", "op", "opet", "osam", "osim", "osobe", "ost", "ostaje",
    "ostali", "ostalo", "ostat", "ostati", "ov", "ova", "ovaj", "ovak", "ovakav", "ovako", "ovdje",
    "ove", "ovi", "ovisi", "ovo", "ovog", "ovom",
    // p (82)
    "p", "pa", "pazi", "peder", "pet", "pij", "pijan", "pije", "pijem", "piju", "pisac", "pisati",
    "pismo", "pit", "pita", "pitam", "pitanja", "pitanje", "piti", "piv", "piva", "pivo", "plakati",
    "plan", "plav", "po", "pod", "pogled", "pogledaj", "pogledati", "poj", "pola", "polic", "pomo",
    "pon", "ponovo", "por", "poruka", "pos", "posao", "posla", "poslije", "poslo", "postaje", "postoji",
    "pot", "potpuno", "potre", "pov", "poz", "pozdrav", "pra", "prav", "prava", "pravi", "pravila",
    "pravilo", "pravim", "pravo", "pre", "pred", "preko", "prema", "previ", "prije", "primjer", "priv",
    "prk", "pro", "prob", "problem", "problema", "probleme", "prof", "program", "prva", "prve", "prvi",
    "prvo", "prvom", "put", "puta",
    // r (19)
    "r", "rad", "rada", "rade", "radi", "radim", "radimo", "radit", "raditi", "rado", "rat", "raz",
    "razlog", "razum", "razumijem", "re", "rij", "ruka", "ruku",
    // s (67)
    "s", "sa", "sad", "sada", "sam", "sama", "sami", "samo", "sat", "sati", "se", "sebe", "sebi",
    "selo", "ser", "si", "sigurno", "sin", "sisa", "sjedi", "sjedim", "skoro", "slika", "slike",
    "sliku", "sme", "smi", "smije", "smo", "smrt", "soba", "spavat", "spavati", "sranje", "srb", "srce",
    "sre", "sretan", "stari", "stariji", "staroj", "ste", "str", "strana", "strane", "strani", "stvar",
    "stvari", "stvarno", "su", "super", "sutra", "sv", "sva", "svi", "svijet", "svim", "svima", "svira",
    "svo", "svog", "svoj", "svoja", "svoje", "svojoj", "svom", "svu",
    // t (39)
    "t", "ta", "tad", "tada", "taj", "tak", "takav", "tako", "tamo", "tata", "te", "tebe", "tebi",
    "tek", "ti", "tih", "tisu", "tko", "to", "tobom", "tog", "toga", "tom", "tome", "top", "tra",
    "treb", "treba", "trebala", "trebalo", "trebam", "trebat", "tren", "tri", "tu", "tvoj", "tvoja",
    "tvoje", "tvom",
    // u (19)
    "u", "ub", "ugl", "uglavnom", "uh", "ujutro", "ul", "um", "umjesto", "un", "unutra", "uo", "up",
    "upravo", "usp", "uspio", "uv", "uvijek", "uz",
    // v (22)
    "v", "vam", "van", "vas", "vel", "velik", "velika", "velike", "veliki", "vr", "vrat", "vrata",
    "vratit", "vratiti", "vrem", "vremena", "vrijedi", "vrijeme", "vrlo", "vrsta", "vs", "vu",
    // z (27)
    "z", "za", "zad", "zadnji", "zag", "zaj", "zajedno", "zak", "zakon", "zat", "zato", "zb", "zbog",
    "zbor", "zbroj", "zelena", "zin", "zna", "znak", "znam", "znat", "znati", "zov", "zove", "zovem",
    "zra", "zrak",
};
// clang-format on

namespace detail {

// The byte that stands for a Croatian letter in a key, given the second
// byte of its UTF-8 encoding after the lead byte `lead`; 0 for any other.
constexpr char plain_letter(unsigned char lead, unsigned char next) {
  // Both bytes are compared because the second alone does not identify a letter: 0x91 means đ
  // after 0xC4 but another character after 0xC5. Capitals are not covered: Č is 0xC4 0x8C and
  // yields 0, which derive_keys turns into a build error. Zero can serve as the "no match" value
  // because no key letter is a zero byte.
  if (lead == 0xC4 && (next == 0x8D || next == 0x87)) return 'c';  // č, ć
  if (lead == 0xC4 && next == 0x91) return 'd';                    // đ
  if (lead == 0xC5 && next == 0xA1) return 's';                    // š
  if (lead == 0xC5 && next == 0xBE) return 'z';                    // ž
  return 0;
}

// The number of bytes in the key of `spelling`, which is also its number of letters, since each
// two-byte letter shrinks to one ASCII byte. "kuća" takes five bytes and gives 4. The result must
// agree with what derive_keys writes for the same spelling, because diacritic_entries cuts the
// joined keys apart by these lengths alone.
consteval std::size_t key_length(std::string_view spelling) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < spelling.size(); ++i, ++length) {
    // Steps onto the second byte of the letter, and the loop's own ++i then steps past it, so the
    // pair adds one to `length`. Nothing is validated here: a letter cut off at the end would
    // still count as one, and it is derive_keys that rejects it.
    if (static_cast<unsigned char>(spelling[i]) >= 0x80) ++i;  // each letter is two bytes
  }
  return length;
}

// The exact size of the joined keys. It is computed in a pass of its own because an array's size
// must be known before derive_keys can fill it. "brže" and "buđ" contribute 4 + 3 = 7 bytes,
// although their spellings take 5 + 4 = 9.
consteval std::size_t derived_key_bytes() {
  std::size_t total = 0;
  for (const std::string_view spelling : RestoredSpellings) total += key_length(spelling);
  return total;
}

// Every derived key, one after another, in the order of RestoredSpellings.
template <std::size_t Bytes>
consteval std::array<char, Bytes> derive_keys() {
  // The keys are packed with no separator and no terminating zero, so a key can be read only
  // through a view that carries its length. The array starts "brzebudces", from "brže", "buđ" and
  // "ćeš". `Bytes` comes from derived_key_bytes, so after the last spelling `at` equals it and no
  // slack remains.
  std::array<char, Bytes> keys{};
  std::size_t at = 0;
  for (const std::string_view spelling : RestoredSpellings) {
    for (std::size_t i = 0; i < spelling.size(); ++i) {
      const auto byte = static_cast<unsigned char>(spelling[i]);
      // ASCII letters pass through unchanged, which is why a spelling may mix them freely with the
      // five Croatian letters.
      if (byte < 0x80) {
        keys[at++] = static_cast<char>(byte);
        continue;
      }
      // This has to come before the read of the next byte, which would otherwise lie past the end
      // of the view. The function is evaluated at compile time, so reaching either throw stops the
      // build with the offending expression and nothing is thrown in a running program.
      if (i + 1 == spelling.size()) throw "truncated letter in a spelling";
      // The ++i consumes the second byte of the letter. For "kuća", i is 2 at the lead byte and 3
      // after this line, and the loop goes on with the final "a" at 4, leaving "kuca" in the
      // array.
      const char plain = plain_letter(byte, static_cast<unsigned char>(spelling[++i]));
      if (plain == 0) throw "a spelling holds a letter other than č, ć, š, ž, đ";
      keys[at++] = plain;
    }
  }
  return keys;
}

// The keys need static storage of their own, because the table entries hold views into this array
// rather than copies. Were it a local of diacritic_entries, those views would dangle once the
// function returned, and the table could not be a constant.
inline constexpr auto DerivedKeys = derive_keys<derived_key_bytes()>();

// Comes to 288 + 1 + 660 = 949, the one in the middle being UnruledRestoration. The size written
// out in the type of DiacriticDictionary has to match it.
inline constexpr std::size_t DiacriticEntryCount = std::size(RestoredSpellings) + 1 + std::size(UnchangedWords);

// Joins the three sources into one array of key and value pairs: restored spellings with their
// derived keys, then the unruled pair, then the unchanged words. `n` counts entries, while
// `offset` counts bytes in DerivedKeys and moves only in the first loop.
consteval std::array<TableEntry<std::string_view>, DiacriticEntryCount> diacritic_entries() {
  std::array<TableEntry<std::string_view>, DiacriticEntryCount> entries{};
  std::size_t n = 0;
  std::size_t offset = 0;
  // Must walk RestoredSpellings in the same order as derive_keys, since the position in
  // DerivedKeys is found purely by adding up lengths. A different order would pair spellings with
  // the wrong keys without failing the build.
  for (const std::string_view spelling : RestoredSpellings) {
    const std::size_t length = key_length(spelling);
    // For "brže" the view covers bytes 0 to 3, "brze", and `offset` becomes 4. For "buđ" it covers
    // bytes 4 to 6, "bud", and `offset` becomes 7, where the key of "ćeš" begins.
    entries[n++] = {std::string_view(DerivedKeys.data() + offset, length), spelling};
    offset += length;
  }
  entries[n++] = UnruledRestoration;
  // Key and value are views of the same literal, so these words take no room in DerivedKeys.
  for (const std::string_view word : UnchangedWords) entries[n++] = {word, word};
  return entries;
}

}  // namespace detail

// Adding or removing a word means changing the matching count here and the 949 below. The
// per-letter counts in the list comments are not checked by anything, so keep them in step by
// hand.
static_assert(std::size(RestoredSpellings) == 288);
static_assert(std::size(UnchangedWords) == 660);

// Built entirely at compile time. Its views refer to string literals and to DerivedKeys, which
// both last as long as the program, so a spelling taken from the table needs no copy to stay
// valid.
inline constexpr WordTable<std::string_view, 949> DiacriticDictionary{detail::diacritic_entries()};

}  // namespace korvel::data
