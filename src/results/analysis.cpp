#include "results/analysis.h"

#include "results/print_out.h"

namespace vm {

// Three lines end in a blank on purpose: the sentence goes on on the next
// line, and the print-out keeps the blank.
const Table<AnalysisGroup, kAnalysisGroupCount> AnalysisTable = {{{
    {{{"Olet ilmeisesti melko viisas. Katseesi yltää kauas,"_cp,
       "ja näet asioita, joita muut eivät huomaa lainkaan. Tosin"_cp,
       "näet joskus myös asioita, joita ei ole olemassakaan, mutta"_cp,
       "sekin on viisauden merkki. Pidä silmälasisi puhtaina."_cp}}},
    {{{"Sinulla on paljon elämänkokemusta."_cp,
       "Olet nähnyt sateet ja paisteet, lamat ja nousukaudet, ja"_cp,
       "muistat vielä ajan, jolloin puhelin oli kiinni seinässä. "_cp,
       "Nuoret kuuntelevat neuvojasi, ainakin kohteliaisuudesta."_cp}}},
    {{{"Olet luonteeltasi rauhallinen ja harkitseva. Et tee"_cp,
       "hätiköityjä päätöksiä, etkä oikeastaan päätöksiä lainkaan,"_cp,
       "jos joku muu ehtii tehdä ne ensin. Tämä säästää sinulta"_cp,
       "paljon vaivaa ja ystäviltäsi paljon aikaa."_cp}}},
    {{{"Vastauksistasi päätellen olet syntynyt johtajaksi."_cp,
       "Valitettavasti kukaan muu ei ole vielä huomannut tätä. "_cp,
       "Älä lannistu: myös Napoleon aloitti pienestä, ja sinä"_cp,
       "olet jo nyt häntä pidempi."_cp}}},
    {{{"Olet taiteellinen sielu. Näet kauneutta kaikkialla,"_cp,
       "jopa maanantaiaamuissa ja tyhjässä jääkaapissa. Sinun"_cp,
       "kannattaisi ryhtyä runoilijaksi, kunhan et kuitenkaan"_cp,
       "lue runojasi ääneen tietokoneen kuullen."_cp}}},
    {{{"Tietokone on havainnut, että olet poikkeuksellisen"_cp,
       "rehellinen ihminen. Vastasit kaikkiin kysymyksiin"_cp,
       "totuudenmukaisesti, paitsi ehkä kahteen tai kolmeen. "_cp,
       "Tietokone ei kerro kenellekään, mihin."_cp}}},
    {{{"Sinussa on seikkailijan vikaa. Haaveilet kaukaisista"_cp,
       "maista, vuorista ja viidakoista, mutta lähdet silti"_cp,
       "useimmiten vain kauppaan. Sielläkin osaat kuitenkin"_cp,
       "valita aina jonon, joka liikkuu hitaimmin."_cp}}},
    {{{"Olet hyvin sosiaalinen ihminen, ja ystäväpiirisi on"_cp,
       "laaja. Tunnet kaikki, ja kaikki tuntevat sinut, vaikka"_cp,
       "eivät aina myönnä sitä. Muista välillä myös kuunnella:"_cp,
       "sekin on taito, jota voi opetella."_cp}}},
    {{{"Olet käytännöllinen ihminen. Korjaat itse vuotavan"_cp,
       "hanan, kiinnität hyllyn ja vaihdat auton renkaat. Jos"_cp,
       "jotain jää yli, se oli tuskin tärkeä osa. Luota omiin"_cp,
       "käsiisi, mutta pidä putkimiehen numero tallessa."_cp}}},
    {{{"Vastaustesi perusteella olet optimisti. Uskot, että"_cp,
       "huomenna paistaa aurinko, vaikka sääennuste lupaa räntää."_cp,
       "Yleensä olet väärässä, mutta ainakin sinulla on hauskempaa"_cp,
       "kuin niillä, jotka olivat oikeassa."_cp}}},
    {{{"Olet älykäs, mutta et aina käytä älyäsi. Säästät sitä"_cp,
       "ilmeisesti pahan päivän varalle. Tietokone suosittelee,"_cp,
       "että otat sitä välillä esiin, ettei se ehdi ruostua"_cp,
       "kaapin perällä muiden tarpeettomien tavaroiden joukossa."_cp}}},
    {{{"Olet luonnostasi utelias. Haluat tietää, miten asiat"_cp,
       "toimivat, ja purit lapsena ainakin yhden herätyskellon."_cp,
       "Kokoaminen jäi kesken, mutta periaate selvisi. Sama into"_cp,
       "näkyy siinäkin, että vastasit kaikkiin sataan kysymykseen."_cp}}},
    {{{"Olet tunteikas ihminen. Liikutut helposti kyyneliin"_cp,
       "elokuvissa, häissä ja joskus jopa mainoskatkoilla."_cp,
       "Se ei ole heikkoutta, vaan merkki lämpimästä sydämestä,"_cp,
       "joten pidä nenäliinat aina käden ulottuvilla."_cp}}},
    {{{"Tietokoneen laskelmien mukaan olet täsmällinen ihminen."_cp,
       "Tulet aina ajoissa paikalle, usein jopa puoli tuntia"_cp,
       "liian aikaisin, ja odotat sitten muita kelloa vilkuillen."_cp,
       "Muut eivät tule ajoissa. Se ei ole sinun vikasi."_cp}}},
    {{{"Olet luova ja kekseliäs. Sinulla on aina uusia ideoita,"_cp,
       "ja osa niistä on jopa toteuttamiskelpoisia. Kirjoita ne"_cp,
       "muistiin ennen kuin unohdat, sillä seuraava hyvä idea voi"_cp,
       "antaa odottaa itseään yllättävän pitkään."_cp}}},
    {{{"Olet kärsivällinen ihminen. Sen todistaa jo se, että"_cp,
       "jaksoit vastata kaikkiin näihin kysymyksiin loppuun asti."_cp,
       "Tietokone arvostaa sinnikkyyttäsi ja toivoo, että"_cp,
       "jaksat yhtä hyvin myös lukea tämän analyysin."_cp}}},
    {{{"Sinulla on hyvä huumorintaju, vaikka kaikki eivät"_cp,
       "ymmärräkään vitsejäsi. Naurat usein omille jutuillesi"_cp,
       "ensimmäisenä ja joskus ainoana. Tämä on täysin"_cp,
       "normaalia, sanoo tietokone, joka ei itse naura koskaan."_cp}}},
    {{{"Olet perusteellinen ja tarkka. Luet käyttöohjeet"_cp,
       "kannesta kanteen ennen kuin kytket laitteen päälle,"_cp,
       "ja huomaat niistä kirjoitusvirheet. Valmistaja ei"_cp,
       "ole vastannut kirjeisiisi, mutta älä anna periksi."_cp}}},
    {{{"Olet pohjimmiltaan kotoisa ihminen. Viihdyt parhaiten"_cp,
       "omalla sohvallasi, villasukat jalassa ja kuuma kahvikuppi"_cp,
       "kädessä. Maailma tulee kyllä luoksesi, jos jaksat odottaa"_cp,
       "tarpeeksi kauan ja pidät ovikellon pariston tuoreena."_cp}}},
    {{{"Olet monipuolinen persoona, jota on vaikea analysoida."_cp,
       "Tietokone yritti parhaansa, mutta sen tuuletin alkoi"_cp,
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
  scr.setColor(11);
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

  scr.setColor(14);
  for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i) {
    scr.moveCursor(11 + static_cast<Real>(i), 10);
    scr.printLine(s.analysisLines[i]);
  }
  scr.setColor(11);
  scr.moveCursor(17, 5);
  scr.printLine("Paina T, jos haluat tulostaa analyysisi."_cp);

  // Only a key pressed after the prompt answers it.
  p.keyboard.flushKeys();
  s.lastKey = p.keyboard.waitKey();
  if (s.lastKey == "T"_cp || s.lastKey == "t"_cp) printAnalysis(p);
}

}  // namespace vm
