/*
 * Paints the results screen: the most used letter, the total length of the answers and one
 * humorous reading, then an offer to print it. The reading does not depend on the answers, since a
 * single random draw picks its group. Both language tables are indexed by the same group number,
 * and groups and lines are counted from 1. The letter and the total must be in the state before
 * showAnalysis runs. It leaves the group, the lines and the last key there, and the lines are
 * stored before printAnalysis is called.
 */
#include "results/analysis.h"

#include "results/print_out.h"

namespace vm {

// Three lines end in a blank after their full stop. The blank is part of the
// text: the screen paints it and the print-out keeps it.
const Table<AnalysisGroup, kAnalysisGroupCount> AnalysisTable = {{{
    {{{"Olet ilmeisesti melko viisas. Katseesi yltää kauas,"_cp,
       "ja näet asioita, joita muut eivät huomaa lainkaan. Tosin"_cp,
       "näet joskus myös asioita, joita ei ole olemassakaan, mutta"_cp,
       "sekin on viisauden merkki. Pidä silmälasisi puhtaina."_cp}}},
    {{{"Sinulla on paljon elämänkokemusta."_cp,
       "Olet nähnyt sateet ja paisteet, lamat ja nousukaudet, ja"_cp,
       "muistat vielä ajan, jolloin puhelin oli kiinni seinässä. "_cp,
       "Nuoret kuuntelevat neuvojasi, ainakin kohteliaisuudesta."_cp}}},
    {{{"Kiire ei kuulu sanavarastoosi. Et tee hätiköityjä"_cp,
       "päätöksiä, etkä oikeastaan päätöksiä lainkaan, jos joku"_cp,
       "muu ehtii tehdä ne ensin. Se säästää sinulta vaivaa, ja"_cp,
       "ystäväsi tekevät päätökset kahden edestä."_cp}}},
    {{{"Vastauksistasi päätellen olet syntynyt johtajaksi."_cp,
       "Valitettavasti kukaan muu ei ole vielä huomannut tätä. "_cp,
       "Älä lannistu: myös Napoleon aloitti pienestä, ja sinä"_cp,
       "olet jo nyt häntä pidempi."_cp}}},
    {{{"Sinussa asuu taiteilija. Näet kauneutta kaikkialla,"_cp,
       "jopa maanantaiaamuissa ja tyhjässä jääkaapissa. Sinun"_cp,
       "kannattaisi ryhtyä runoilijaksi. Älä vain lue runojasi"_cp,
       "ääneen tietokoneen kuullen."_cp}}},
    {{{"Tietokone on havainnut, että olet poikkeuksellisen"_cp,
       "rehellinen ihminen. Vastasit kaikkiin kysymyksiin"_cp,
       "totuudenmukaisesti, paitsi ehkä kahteen tai kolmeen. "_cp,
       "Tietokone ei kerro kenellekään, mihin."_cp}}},
    {{{"Sinussa on seikkailijan vikaa. Haaveilet kaukaisista"_cp,
       "maista, vuorista ja viidakoista, mutta lähdet yleensä"_cp,
       "vain kauppaan. Sielläkin eksyt hyllyjen viidakkoon ja"_cp,
       "palaat kotiin ilman maitoa, jota lähdit hakemaan."_cp}}},
    {{{"Seurallisuutesi on vertaansa vailla, ja ystäväpiirisi"_cp,
       "on laaja. Tunnet kaikki, ja kaikki tuntevat sinut, vaikka"_cp,
       "eivät aina myönnä sitä. Muista välillä myös kuunnella:"_cp,
       "muut saavat suunvuoron vain, kun vedät henkeä."_cp}}},
    {{{"Kätevyytesi on omaa luokkaansa. Korjaat itse vuotavan"_cp,
       "hanan, kiinnität hyllyn seinään ja vaihdat renkaat. Jos"_cp,
       "jotain jää yli, se oli tuskin tärkeä osa. Luota omiin"_cp,
       "käsiisi, mutta pidä putkimiehen numero tallessa."_cp}}},
    {{{"Vastaustesi perusteella olet optimisti. Uskot, että"_cp,
       "huomenna paistaa aurinko, vaikka sääennuste lupaa räntää."_cp,
       "Yleensä olet väärässä, mutta ainakin sinulla on hauskempaa"_cp,
       "kuin niillä, jotka ovat oikeassa."_cp}}},
    {{{"Älysi on kiistaton, mutta et aina käytä sitä. Säästät"_cp,
       "sitä ilmeisesti pahan päivän varalle. Tietokone neuvoo"_cp,
       "sinua ottamaan sen välillä esiin, ettei se ruostu"_cp,
       "kaapin perällä juhlakenkien ja fonduepadan seurassa."_cp}}},
    {{{"Olet luonnostasi utelias. Haluat tietää, miten asiat"_cp,
       "toimivat, ja purit lapsena ainakin yhden herätyskellon."_cp,
       "Kokoaminen jäi kesken, mutta periaate selvisi. Sama into"_cp,
       "näkyy yhä, kun painat nappia, jota ei saisi painaa."_cp}}},
    {{{"Tunteesi ovat aina pinnassa. Liikutut helposti kyyneliin"_cp,
       "elokuvissa, häissä ja joskus pesuainemainoksenkin aikana."_cp,
       "Se ei ole heikkoutta, vaan merkki lämpimästä sydämestä,"_cp,
       "ja tietokoneenkin näyttö huurtui tätä kirjoittaessa."_cp}}},
    {{{"Tietokoneen laskelmien mukaan olet täsmällinen ihminen."_cp,
       "Tulet aina ajoissa paikalle, usein jopa puoli tuntia"_cp,
       "liian aikaisin, ja odotat sitten muita kelloa vilkuillen."_cp,
       "Kellokin on jo alkanut vilkuilla sinua takaisin."_cp}}},
    {{{"Päässäsi syntyy jatkuvasti uusia ideoita, ja osa niistä"_cp,
       "on jopa toteuttamiskelpoisia. Kirjoita ne muistiin,"_cp,
       "ennen kuin unohdat. Tämänkin analyysin idea oli"_cp,
       "alun perin sinun, mutta tietokone ehti kirjoittaa sen ensin."_cp}}},
    {{{"Kärsivällisyytesi on ihailtava. Sen todistaa jo se, että"_cp,
       "jaksoit vastata jokaiseen kysymykseen. Tietokone"_cp,
       "arvostaa sinnikkyyttäsi ja toivoo, että jaksat lukea"_cp,
       "tämänkin analyysin loppuun."_cp}}},
    {{{"Sinulla on hyvä huumorintaju, vaikka kaikki eivät"_cp,
       "ymmärräkään vitsejäsi. Naurat usein omille jutuillesi"_cp,
       "ensimmäisenä ja joskus ainoana. Tämä on täysin"_cp,
       "normaalia, sanoo tietokone, joka ei itse naura koskaan."_cp}}},
    {{{"Olet perusteellinen ja tarkka. Luet käyttöohjeet"_cp,
       "kannesta kanteen, ennen kuin kytket laitteen päälle,"_cp,
       "ja huomaat niistä kirjoitusvirheet. Valmistaja ei"_cp,
       "ole vastannut kirjeisiisi, mutta älä anna periksi."_cp}}},
    {{{"Pohjimmiltasi olet kotihiiri. Viihdyt parhaiten"_cp,
       "omalla sohvallasi, villasukat jalassa ja kuuma kahvikuppi"_cp,
       "kädessä. Maailma tulee kyllä luoksesi, jos jaksat odottaa"_cp,
       "tarpeeksi kauan etkä esitä, ettet ole kotona."_cp}}},
    {{{"Olet monipuolinen persoona, jota on vaikea analysoida."_cp,
       "Tietokone teki parhaansa, mutta sen tuuletin alkoi"_cp,
       "ulvoa, joten se päätyi lopulta arvaamaan. Tulos on silti"_cp,
       "luultavasti melko osuva, ainakin joinakin päivinä."_cp}}},
}}};

// The same readings for English readers, with the same limits.
const Table<AnalysisGroup, kAnalysisGroupCount> AnalysisTableEn = {{{
    {{{"You are evidently rather wise. Your gaze reaches far,"_cp,
       "and you see things that others never notice at all. Then"_cp,
       "again, you sometimes see things that are not there either,"_cp,
       "but that too is a sign of wisdom. Keep your glasses clean."_cp}}},
    {{{"You have a great deal of experience of life."_cp,
       "You have seen rain and shine, booms and busts, and you can"_cp,
       "still remember when the telephone was fixed to the wall. "_cp,
       "The young listen to your advice, if only out of politeness."_cp}}},
    {{{"Hurry is not in your vocabulary. You never make rash"_cp,
       "decisions, or indeed any decisions, if somebody else gets"_cp,
       "there first. It saves you a lot of bother, and your"_cp,
       "friends make enough decisions for two."_cp}}},
    {{{"Judging by your answers, you are a born leader."_cp,
       "Sadly, nobody else has noticed this yet. "_cp,
       "Do not lose heart: Napoleon started small too, and you"_cp,
       "are already taller than he was."_cp}}},
    {{{"There is an artist in you. You see beauty everywhere,"_cp,
       "even in Monday mornings and in an empty fridge. You ought"_cp,
       "to take up poetry. Just do not read your poems out loud"_cp,
       "where the computer can hear them."_cp}}},
    {{{"The computer has found that you are an exceptionally"_cp,
       "honest person. You answered every question truthfully,"_cp,
       "except perhaps two or three of them. "_cp, "The computer will not tell anyone which."_cp}}},
    {{{"You have a touch of the explorer. You dream of far-off"_cp,
       "lands, mountains and jungles, but mostly you only go as"_cp,
       "far as the shops. Even there you get lost in the aisles"_cp,
       "and come home without the milk you went out for."_cp}}},
    {{{"Your social life is second to none, and your circle of"_cp,
       "friends is wide. You know everyone, and everyone knows"_cp,
       "you, though they do not always admit it. Do listen now and"_cp,
       "then: the others only get a word in while you draw breath."_cp}}},
    {{{"You are handy in a class of your own. You fix a dripping"_cp,
       "tap, put up a shelf and change a tyre yourself. If a bit"_cp,
       "is left over, it cannot have been an important one. Trust"_cp,
       "your own two hands, but keep the plumber's number handy."_cp}}},
    {{{"Your answers show that you are an optimist. You believe"_cp,
       "the sun will shine tomorrow, though the forecast says sleet."_cp,
       "You are usually wrong, but at least you are having more"_cp,
       "fun than the people who are right."_cp}}},
    {{{"Your intelligence is beyond dispute, but you do not always"_cp,
       "use it. You seem to be saving it for a rainy day. The"_cp,
       "computer advises you to take it out now and then, before"_cp,
       "it rusts away at the back of the cupboard with the fondue set."_cp}}},
    {{{"You are curious by nature. You want to know how things"_cp,
       "work, and as a child you took apart at least one alarm"_cp,
       "clock. It never went back together, but you got the idea,"_cp,
       "and you still press any button that says \"Do not press\"."_cp}}},
    {{{"Your feelings are never far from the surface. You well up"_cp,
       "at films, at weddings and now and then at a biscuit advert."_cp,
       "That is no weakness but the sign of a warm heart, and even"_cp,
       "the computer's screen steamed up while it wrote this."_cp}}},
    {{{"By the computer's calculations you are a punctual person."_cp,
       "You always turn up on time, often a whole half hour early,"_cp,
       "and then wait for the others, glancing at the clock. By"_cp,
       "now the clock has started glancing back at you."_cp}}},
    {{{"New ideas pop into your head all the time, and some of"_cp,
       "them would even work. Write them down before you forget."_cp,
       "The idea for this very analysis was yours to begin with,"_cp,
       "but the computer got round to writing it down first."_cp}}},
    {{{"Your patience is admirable. The proof is that you made"_cp,
       "it through every single question. The computer values"_cp,
       "your staying power and hopes that you will also manage to"_cp,
       "read this analysis to the end."_cp}}},
    {{{"You have a good sense of humour, though not everyone gets"_cp,
       "your jokes. You are often the first to laugh at them, and"_cp,
       "sometimes the only one. That is perfectly normal, says the"_cp,
       "computer, which never laughs at anything."_cp}}},
    {{{"You are thorough and precise. You read the instructions"_cp,
       "from cover to cover before you switch anything on, and you"_cp,
       "find the misprints in them. The manufacturer has not yet"_cp,
       "answered your letters, but do not give up."_cp}}},
    {{{"Deep down you are a homebody. You are happiest on your own"_cp,
       "sofa, in woolly socks, with a hot cup of tea in your hand."_cp,
       "The world will come to you if you wait long enough and do"_cp,
       "not pretend to be out when it knocks."_cp}}},
    {{{"You are a many-sided person and hard to analyse. The"_cp,
       "computer did its best, but its fan began to howl, so in"_cp,
       "the end it guessed. The result is probably fairly close"_cp,
       "all the same, at least on some days."_cp}}},
}}};

// Returns a reference to one of two tables that last as long as the program, so a caller can keep
// a reference to a group inside it without copying the texts. Both tables have the same type and
// the same order of readings. A reading added, removed or moved in one must be treated alike in
// the other, or the same group number would mean different readings in the two languages.
const Table<AnalysisGroup, kAnalysisGroupCount>& analysisTableIn(Language language) {
  // Finnish is the fallback: a language value other than English gets the Finnish table.
  return language == Language::kEnglish ? AnalysisTableEn : AnalysisTable;
}

// Maps a draw to a group number from 1 to kAnalysisGroupCount. The draw must be at least 0 and
// below 1; exactly 1 would give a number one past the last group, and showAnalysis uses the result
// as a table index without checking it.
Real analysisGroupFor(Real r) {
  // Scaling and rounding down cuts the range of draws into equal parts, one for each group. With
  // 20 groups, a draw of 0.37 gives 7.4, which becomes 7 and then group 8, the reading about
  // social life. A draw of 0 gives group 1, and 0.99 gives 19.8 and so group 20. Without the + 1
  // the lowest draws would give 0, while the groups are counted from 1.
  return floorOf(r * static_cast<Real>(kAnalysisGroupCount)) + 1;
}

// Runs the whole screen, from clearing it to the reader's key, and returns only after that key
// and, if asked for, the print-out. The order matters in two places: the reading is chosen and
// stored before it is painted or printed, and old key presses are dropped only once the prompt is
// on the screen.
void showAnalysis(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  scr.clearContentBand();
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(6, 10);
  scr.printLine(p.say("Testin tulokset:"_cp, "Test results:"_cp));
  scr.moveCursor(8, 5);
  // This text ends in a blank because the letter follows directly on the same row, and the full
  // stop after it closes the sentence. A translation has to keep that blank and the word order,
  // with the letter last.
  scr.printText(p.say("Käytit vastauksissasi eniten kirjainta "_cp,
                      "The letter you used most in your answers was "_cp));
  scr.printText(s.mostUsedLetter);
  scr.printLine("."_cp);
  scr.moveCursor(9, 5);
  scr.printText(
      p.say("Vastauksiesi yhteispituus oli"_cp, "The total length of your answers was"_cp));
  // Unlike the letter's sentence above, neither text beside the number brings a blank at the join,
  // so the gaps on this row are left to printNumber. Adding blanks to the texts would change the
  // spacing.
  scr.printNumber(s.answerTotalLength);
  scr.printLine(p.say("merkkiä."_cp, "characters."_cp));
  scr.moveCursor(10, 5);
  scr.printLine(p.say("Näiden tulosten pohjalta tietokone valmisteli seuraavan analyysin:"_cp,
                      "From these results the computer prepared the following analysis:"_cp));

  // One draw per screen.
  s.analysisGroup = analysisGroupFor(p.random.nextRandom());
  // The group number is a Real but always whole, because it comes from floorOf plus 1, so the cast
  // to an index loses nothing. The language is looked at only here, after the draw: the same draw
  // picks the same reading in either language.
  const AnalysisGroup& group = analysisTableIn(p.language)[static_cast<size_t>(s.analysisGroup)];
  // The lines are copied into the state because printAnalysis receives nothing but the program.
  // What it is to know of the reading chosen here has to be there before it is called, and drawing
  // again would give another reading.
  for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i) s.analysisLines[i] = Text(group[i]);

  scr.setColor(palette::kYellow);
  for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i) {
    // Counting from 1 puts the first line on row 12, and the four lines of a reading fill rows 12
    // to 15. Row 16 stays empty before the prompt on row 17. Readings of six lines or more would
    // reach the prompt's row, so a longer reading needs the prompt moved down as well.
    scr.moveCursor(11 + static_cast<Real>(i), 10);
    scr.printLine(s.analysisLines[i]);
  }
  // Back to the colour of the text above, so that only the reading itself stands out in yellow.
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(17, 5);
  scr.printLine(p.say("Paina T, jos haluat tulostaa analyysisi."_cp,
                      "Press T if you want to print your analysis."_cp));

  // Only a key pressed after the prompt answers it; a tap goes on.
  p.keyboard.flushKeys();
  // A tap anywhere stands for Enter, which is not T, so it leaves the screen without printing.
  // Someone who only taps therefore cannot start a print-out by accident.
  scr.setTaps(tapAnywhere(kKeyEnter));
  // Waits here until a key comes. The key is kept in the state, where it stays after the function
  // returns.
  s.lastKey = p.keyboard.waitKey();
  // Both cases of the letter count, so Caps Lock or Shift makes no difference. The letter is T in
  // both languages, as both prompts say, so a translation with another letter would need a change
  // here too. Any other key simply ends the screen.
  if (s.lastKey == "T"_cp || s.lastKey == "t"_cp) printAnalysis(p);
}

}  // namespace vm
