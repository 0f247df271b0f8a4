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

Real analysisGroupFor(Real r) {
  return floorOf(r * static_cast<Real>(kAnalysisGroupCount)) + 1;
}

void showAnalysis(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  scr.clearContentBand();
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(6, 10);
  scr.printLine("Testin tulokset:"_cp);
  scr.moveCursor(8, 5);
  scr.printText("Käytit vastauksissasi eniten kirjainta "_cp);
  scr.printText(s.mostUsedLetter);
  scr.printLine("."_cp);
  scr.moveCursor(9, 5);
  scr.printText("Vastauksiesi yhteispituus oli"_cp);
  scr.printNumber(s.answerTotalLength);
  scr.printLine("merkkiä."_cp);
  scr.moveCursor(10, 5);
  scr.printLine("Näiden tulosten pohjalta tietokone valmisteli seuraavan analyysin:"_cp);

  // One draw per screen.
  s.analysisGroup = analysisGroupFor(p.random.nextRandom());
  const AnalysisGroup& group = AnalysisTable[static_cast<size_t>(s.analysisGroup)];
  for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i) s.analysisLines[i] = Text(group[i]);

  scr.setColor(palette::kYellow);
  for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i) {
    scr.moveCursor(11 + static_cast<Real>(i), 10);
    scr.printLine(s.analysisLines[i]);
  }
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(17, 5);
  scr.printLine("Paina T, jos haluat tulostaa analyysisi."_cp);

  // Only a key pressed after the prompt answers it; a tap goes on.
  p.keyboard.flushKeys();
  scr.setTaps(tapAnywhere(kKeyEnter));
  s.lastKey = p.keyboard.waitKey();
  if (s.lastKey == "T"_cp || s.lastKey == "t"_cp) printAnalysis(p);
}

}  // namespace vm
